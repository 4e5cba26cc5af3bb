// The changes of axes: a level point on the display is (x, -y, z), in a glTF
// file (x, -y, -z) times the scale, negated exactly at the ends of the 16-bit
// range; a box keeps min <= max on a negated axis; turns keep or reverse
// their sense as a half turn about x says.
#include <gtest/gtest.h>

#include <array>

#include "geometry/Axes.h"

namespace {

struct PointCase {
    const char* name;
    trMeshVertex level;
    float scale;
    D3DXVECTOR3 display;
    std::array<float, 3> gltf;
};

const PointCase kPointCases[] = {
    {"origin", {0, 0, 0}, 1.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {"each axis", {1, 2, 3}, 1.0f, {1.0f, -2.0f, 3.0f}, {1.0f, -2.0f, -3.0f}},
    {"negative", {-5, -6, -7}, 1.0f, {-5.0f, 6.0f, -7.0f}, {-5.0f, 6.0f, 7.0f}},
    {"lowest integer negates exactly", {-32768, -32768, -32768}, 1.0f, {-32768.0f, 32768.0f, -32768.0f},
     {-32768.0f, 32768.0f, 32768.0f}},
    {"highest integer", {32767, 32767, 32767}, 1.0f, {32767.0f, -32767.0f, 32767.0f},
     {32767.0f, -32767.0f, -32767.0f}},
    {"scaled after the change", {512, -1024, 256}, 1.0f / 512.0f, {512.0f, 1024.0f, 256.0f}, {1.0f, 2.0f, -0.5f}},
};

Vector3d PointOf(const trMeshVertex& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

TEST(Axes, LevelPointsOnTheDisplayAndInGltf) {
    for (const PointCase& c : kPointCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayPoint(c.level), c.display);
        EXPECT_EQ(DisplayY(c.level.y), c.display.y);
        const trMeshCentre centre{c.level.x, c.level.y, c.level.z};
        EXPECT_EQ(DisplayPoint(centre), c.display);
        EXPECT_EQ(DisplayPoint(PointOf(c.level)), c.display);
        EXPECT_EQ(GltfPoint(c.level, c.scale), c.gltf);
        const Vector3d unscaled = GltfVector(PointOf(c.level));
        EXPECT_EQ(static_cast<float>(unscaled.x * c.scale), c.gltf[0]);
        EXPECT_EQ(static_cast<float>(unscaled.y * c.scale), c.gltf[1]);
        EXPECT_EQ(static_cast<float>(unscaled.z * c.scale), c.gltf[2]);
    }
}

TEST(Axes, ABoxOnTheDisplayTakesItsNegatedRangeReversed) {
    const Bounds3d level{{-10.0, -20.0, -30.0}, {1.5, 2.5, 3.5}};
    const Bounds display = DisplayBounds(level);
    EXPECT_EQ(display.min, D3DXVECTOR3(-10.0f, -2.5f, -30.0f));
    EXPECT_EQ(display.max, D3DXVECTOR3(1.5f, 20.0f, 3.5f));
}

TEST(Axes, TurnsKeepOrReverseTheirSense) {
    // glTF's change is a half turn about x: turns about y and z reverse.
    EXPECT_EQ(TurnSign(kGltfAxes, 0), 1);
    EXPECT_EQ(TurnSign(kGltfAxes, 1), -1);
    EXPECT_EQ(TurnSign(kGltfAxes, 2), -1);
    // The display mirrors y: turns about x and z reverse, about y they do not.
    EXPECT_EQ(TurnSign(kDisplayAxes, 0), -1);
    EXPECT_EQ(TurnSign(kDisplayAxes, 1), 1);
    EXPECT_EQ(TurnSign(kDisplayAxes, 2), -1);
}

}  // namespace
