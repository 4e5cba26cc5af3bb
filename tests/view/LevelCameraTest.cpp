// The level cameras: a framed box shows every corner inside the picture and
// between the near and far planes, the box filling it on one axis; a map
// looks straight down with level x to the right and z up; a pixel's ray
// goes where the projection puts the pixel; planes fitted to a box from a
// steered camera hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "view/LevelCamera.h"

namespace {

struct Projected {
    float x, y;  // normalised device coordinates, y up
    float depth;  // 0 at the near plane, 1 at the far one
};

Projected Project(const LevelCamera& camera, const D3DXVECTOR3& point) {
    const D3DXMATRIX m = camera.ViewProjection();
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &point, &m);
    return {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
}

// The eight corners of a box given in level axes, in display axes.
std::vector<D3DXVECTOR3> DisplayCorners(const Bounds3d& box) {
    std::vector<D3DXVECTOR3> corners;
    for (double x : {box.min.x, box.max.x}) {
        for (double y : {box.min.y, box.max.y}) {
            for (double z : {box.min.z, box.max.z}) {
                corners.emplace_back(static_cast<float>(x), static_cast<float>(-y), static_cast<float>(z));
            }
        }
    }
    return corners;
}

struct FramingCase {
    const char* what;
    Bounds3d box;
    int width, height;
};

const FramingCase kBoxes[] = {
    {"a flat level of rooms", {{0, -2048, 0}, {61440, 0, 61440}}, 1280, 720},
    {"one room", {{4096, -2048, 8192}, {8192, 0, 12288}}, 337, 377},
    {"a tall shaft", {{0, -20000, 0}, {1024, 0, 1024}}, 640, 480},
    {"a long corridor", {{-30000, -512, 0}, {30000, 0, 1024}}, 200, 600},
    {"a single point", {{100, 200, 300}, {100, 200, 300}}, 64, 64},
};

// Every corner within the margin, and the box filling most of the picture
// across or up (a point: in the middle).
void ExpectFramed(const LevelCamera& camera, const FramingCase& c) {
    float widest = 0.0f;
    for (const D3DXVECTOR3& corner : DisplayCorners(c.box)) {
        const Projected p = Project(camera, corner);
        EXPECT_LE(std::abs(p.x), 0.901f) << c.what;
        EXPECT_LE(std::abs(p.y), 0.901f) << c.what;
        EXPECT_GT(p.depth, 0.0f) << c.what;
        EXPECT_LT(p.depth, 1.0f) << c.what;
        widest = std::max({widest, std::abs(p.x), std::abs(p.y)});
    }
    if (c.box.min == c.box.max) {
        EXPECT_LT(widest, 1e-3f) << c.what << ": a point is framed in the middle";
    } else {
        EXPECT_GT(widest, 0.85f) << c.what;
    }
}

TEST(LevelCamera, FrameBoxShowsEveryCornerFromEachAngle) {
    const ViewAngle kAngles[] = {kThreeQuarterView, {0.0f, 0.0f}, {2.5f, 1.2f}};
    for (const FramingCase& c : kBoxes) {
        for (const ViewAngle& angle : kAngles) {
            ExpectFramed(FrameBox(c.box, c.width, c.height, angle), c);
        }
    }
}

TEST(LevelCamera, TopViewLooksStraightDownWithXRightAndZUp) {
    for (const FramingCase& c : kBoxes) {
        const LevelCamera camera = TopView(c.box, c.width, c.height);
        EXPECT_EQ(camera.projection, CameraProjection::Orthographic);
        ExpectFramed(camera, c);
        const D3DXVECTOR3 middle((c.box.min.x + c.box.max.x) / 2, -c.box.max.y, (c.box.min.z + c.box.max.z) / 2);
        const Projected centre = Project(camera, middle);
        const Projected east = Project(camera, middle + D3DXVECTOR3(10, 0, 0));
        const Projected north = Project(camera, middle + D3DXVECTOR3(0, 0, 10));
        const Projected above = Project(camera, middle + D3DXVECTOR3(0, 10, 0));
        EXPECT_NEAR(centre.x, 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(centre.y, 0.0f, 1e-4f) << c.what;
        EXPECT_GT(east.x, centre.x) << c.what;
        EXPECT_NEAR(east.y, centre.y, 1e-4f) << c.what;
        EXPECT_GT(north.y, centre.y) << c.what;
        EXPECT_NEAR(north.x, centre.x, 1e-4f) << c.what;
        // Straight down: height moves nothing on the picture, only nearer.
        EXPECT_NEAR(above.x, centre.x, 1e-4f) << c.what;
        EXPECT_NEAR(above.y, centre.y, 1e-4f) << c.what;
        EXPECT_LT(above.depth, centre.depth) << c.what;
    }
}

// The depth of a display point in front of the camera, along its view axis.
float ViewDepth(const LevelCamera& camera, const D3DXVECTOR3& point) {
    const D3DXMATRIX view = camera.View();
    D3DXVECTOR4 seen;
    D3DXVec3Transform(&seen, &point, &view);
    return seen.z;
}

// Planes fitted to a box from a steered camera: every corner in front of the
// eye lies between them, the far plane hugs the farthest corner, and the
// planes never spread further apart than the 16-bit depth keeps apart. Seen
// from outside, the near plane hugs the nearest corner too; seen from
// inside, it is as near as that spread allows.
TEST(LevelCamera, HugDepthHoldsTheBoxSeenFromOutsideAndFromInside) {
    constexpr float kDepthRatio = 8192.0f;
    const struct {
        const char* what;
        D3DXVECTOR3 eye, target;
        Bounds3d box;  // level axes: display y is level -y
        bool inside;
    } kCases[] = {
        {"ahead, looked at", {2000, 2000, -9000}, {2000, 2000, 0}, {{0, -3000, 0}, {4000, -1000, 6000}}, false},
        {"ahead, off to one side", {-20000, 500, -20000}, {-19000, 400, -19000}, {{0, -3000, 0}, {4000, -1000, 6000}},
         false},
        {"a flat box below", {500, 5000, 500}, {520, 0, 540}, {{0, -4000, 0}, {1000, -4000, 1000}}, false},
        {"standing in a level", {30000, 1000, 30000}, {31000, 1100, 29000}, {{0, -2048, 0}, {61440, 0, 61440}}, true},
    };
    for (const auto& c : kCases) {
        LevelCamera camera;
        camera.eye = c.eye;
        camera.target = c.target;
        HugDepth(camera, c.box);
        EXPECT_LE(camera.zFar / camera.zNear, kDepthRatio * 1.0001f) << c.what;
        float nearest = std::numeric_limits<float>::max();
        float farthest = 0.0f;
        for (const D3DXVECTOR3& corner : DisplayCorners(c.box)) {
            const float depth = ViewDepth(camera, corner);
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
            if (depth > 0.0f) {
                const Projected p = Project(camera, corner);
                EXPECT_GT(p.depth, 0.0f) << c.what;
                EXPECT_LT(p.depth, 1.0f) << c.what;
            }
        }
        EXPECT_LT(farthest, camera.zFar) << c.what;
        EXPECT_GT(farthest * 1.05f, camera.zFar) << c.what << ": the far plane hugs the farthest corner";
        if (c.inside) {
            EXPECT_LT(nearest, 0.0f) << c.what << ": corners behind the eye";
            EXPECT_NEAR(camera.zNear, camera.zFar / kDepthRatio, camera.zNear * 1e-4f) << c.what;
        } else {
            EXPECT_LT(camera.zNear, nearest) << c.what;
            EXPECT_GT(camera.zNear, nearest * 0.25f) << c.what << ": the near plane hugs the nearest corner";
        }
    }
}

// A point a ray reaches projects back onto the pixel it was cast through.
TEST(LevelCamera, RayThroughAPixelProjectsBackOntoIt) {
    LevelCamera perspective = FrameBox({{0, -1000, 0}, {5000, 0, 3000}}, 320, 200);
    LevelCamera orthographic = TopView({{0, -1000, 0}, {5000, 0, 3000}}, 320, 200);
    const struct {
        float x, y;
    } kPixels[] = {{0.5f, 0.5f}, {160.0f, 100.0f}, {319.5f, 12.5f}, {40.5f, 199.5f}};
    for (const LevelCamera* camera : {&perspective, &orthographic}) {
        for (const auto& pixel : kPixels) {
            const PickRay ray = RayThroughPixel(*camera, pixel.x, pixel.y, 320, 200);
            const Projected p = Project(*camera, ray.origin + ray.direction * 2000.0f);
            EXPECT_NEAR((p.x + 1.0f) * 160.0f, pixel.x, 1e-2f);
            EXPECT_NEAR((1.0f - p.y) * 100.0f, pixel.y, 1e-2f);
        }
    }
}

}  // namespace
