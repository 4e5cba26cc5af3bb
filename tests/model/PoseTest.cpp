#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/ObjectModels.h"
#include "model/Pose.h"
#include "model/Skeleton.h"
#include "tests/model/ModelTestSupport.h"

namespace {

using Axis = SingleAxisRotation::Axis;

// Five parts, each a mesh of the one vertex (1, 2, 3). Part 1 pushes the
// root, part 2 hangs off part 1, part 3 pops back to the root, part 4 pops an
// empty stack and so hangs off part 3.
const std::vector<MeshTreeNodeDescription> kTree = {
    {kTreePush, 100, 0, 0},
    {0, 0, 50, 0},
    {kTreePop, 0, 0, 30},
    {kTreePop, -20, 0, 0},
};

// Root offset (5, -7, 9); root a quarter turn about Y, part 1 a quarter about
// X, part 2 a half about Z, part 3 none, part 4 three quarters about Y.
// Worked by hand: Ry(90) (x,y,z) = (z,y,-x), Rx(90) = (x,-z,y), Rz(180) =
// (-x,-y,z), Ry(270) = (-z,y,x).
const std::vector<Vector3d> kExpected = {
    {8, -5, 8},      // (5,-7,9) + Ry90(1,2,3)
    {7, -10, -92},   // root(T(100,0,0) Rx90 (1,2,3)) = root(101,-3,2)
    {53, -10, -90},  // root(T(100,0,0) Rx90 (T(0,50,0) Rz180 (1,2,3))) = root(99,-3,48)
    {38, -5, 8},     // root(1,2,33)
    {36, -5, 32},    // root(T(0,0,30) T(-20,0,0) Ry270 (1,2,3)) = root(-23,2,31)
};

struct EncodingCase {
    std::string name;
    std::vector<RotationDescription> rotations;
};

const EncodingCase kEncodings[] = {
    {"TwoWordsTenBitAngles",
     {ThreeAxisRotation{0, 256, 0}, ThreeAxisRotation{256, 0, 0}, ThreeAxisRotation{0, 0, 512},
      ThreeAxisRotation{0, 0, 0}, ThreeAxisRotation{0, 768, 0}}},
    {"OneWordTwelveBitAngles",
     {SingleAxisRotation{Axis::Y, 1024}, SingleAxisRotation{Axis::X, 1024}, SingleAxisRotation{Axis::Z, 2048},
      SingleAxisRotation{Axis::X, 0}, SingleAxisRotation{Axis::Y, 3072}}},
    {"Mixed",
     {SingleAxisRotation{Axis::Y, 1024}, ThreeAxisRotation{256, 0, 0}, SingleAxisRotation{Axis::Z, 2048},
      ThreeAxisRotation{0, 0, 0}, ThreeAxisRotation{0, 768, 0}}},
};

LevelDescription LevelWithPosedObject(const std::vector<RotationDescription>& rotations) {
    LevelDescription level;
    for (int i = 0; i < 5; ++i) level.meshes.push_back(PointMesh({1, 2, 3}));
    level.meshTrees = EncodeMeshTree(kTree);
    FrameDescription frame{.bounds = {}, .offset = {5, -7, 9}, .rotations = rotations};
    level.frames = EncodeFrame(frame);
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameSize = static_cast<uint8_t>(level.frames.size())}});
    level.moveables = EncodeMoveables({{.objectID = 30, .numMeshes = 5, .startingMesh = 0, .animation = 0}});
    return level;
}

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, TwoLevelTreeWithPushAndPopAssemblesExactly) {
    const auto level = ParseBlock(EncodeLevelData(LevelWithPosedObject(GetParam().rotations)));
    const ObjectLibrary library(*level);
    const auto meshes = ParseLevelMeshes(*level);
    ASSERT_EQ(library.Moveables().size(), 1u);
    const MoveableModel& model = library.Moveables()[0];
    ASSERT_EQ(ModelFrameCount(library, model, 0), 1u);
    EXPECT_EQ(AssembledVertices(model, PoseModel(library, model, 0, 0), meshes.get()), kExpected);
}

INSTANTIATE_TEST_SUITE_P(Rotations, EncodingTest, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return info.param.name; });

// The same tree as a hierarchy: part 3 hangs off the root (popped), part 4
// off part 3 (its pop found the stack empty).
TEST(PoseTest, PartParentsResolveTheStack) {
    const auto level = ParseBlock(EncodeLevelData(LevelWithPosedObject(kEncodings[0].rotations)));
    const ObjectLibrary library(*level);
    EXPECT_EQ(PartParents(library.Moveables()[0]), (std::vector<int32_t>{-1, 0, 1, 0, 3}));
}

TEST(PoseTest, ThreeAxisRotationAppliesZThenXThenY) {
    LevelDescription description = LevelWithPosedObject({ThreeAxisRotation{256, 256, 512}});
    description.moveables = EncodeMoveables({{.objectID = 30, .numMeshes = 1, .animation = 0}});
    const auto level = ParseBlock(EncodeLevelData(description));
    const ObjectLibrary library(*level);
    const auto meshes = ParseLevelMeshes(*level);
    const MoveableModel& model = library.Moveables()[0];
    // Rz180 (1,2,3) = (-1,-2,3); Rx90 = (-1,-3,-2); Ry90 = (-2,-3,1); plus (5,-7,9).
    EXPECT_EQ(AssembledVertices(model, PoseModel(library, model, 0, 0), meshes.get()),
              (std::vector<Vector3d>{{3, -10, 10}}));
}

TEST(PoseTest, ObjectWithoutAnimationStandsOnItsTreeUnrotated) {
    LevelDescription description = LevelWithPosedObject({});
    description.moveables = EncodeMoveables({{.objectID = 30, .numMeshes = 5, .animation = kNoAnimation}});
    const auto level = ParseBlock(EncodeLevelData(description));
    const ObjectLibrary library(*level);
    const auto meshes = ParseLevelMeshes(*level);
    const MoveableModel& model = library.Moveables()[0];
    EXPECT_EQ(model.animationCount, 0u);
    EXPECT_FALSE(ModelFrame(library, model, 0, 0).has_value());
    const std::vector<Vector3d> points = AssembledVertices(model, PoseModel(library, model, 0, 0), meshes.get());
    EXPECT_EQ(points, (std::vector<Vector3d>{{1, 2, 3}, {101, 2, 3}, {101, 52, 3}, {1, 2, 33}, {-19, 2, 33}}));
    const std::optional<Bounds3d> bounds = BoundsOf(points);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->min, (Vector3d{-19, 2, 3}));
    EXPECT_EQ(bounds->max, (Vector3d{101, 52, 33}));
    EXPECT_FALSE(BoundsOf({}).has_value());
}

TEST(PoseTest, SinesAndCosinesAreExactAtQuarterTurnsAndWrapAroundATurn) {
    const struct {
        uint32_t steps;
        double sine, cosine;
    } cases[] = {{0, 0, 1}, {1024, 1, 0}, {2048, 0, -1}, {3072, -1, 0}, {4096, 0, 1}, {5120, 1, 0}};
    for (const auto& c : cases) {
        const SineCosine sc = SinCosOfSteps(c.steps);
        EXPECT_EQ(sc.sine, c.sine) << c.steps;
        EXPECT_EQ(sc.cosine, c.cosine) << c.steps;
    }
    EXPECT_NEAR(SinCosOfSteps(512).sine, 0.70710678118654752, 1e-15);
    EXPECT_NEAR(SinCosOfSteps(4096 - 512).cosine, 0.70710678118654752, 1e-15);
    EXPECT_NEAR(SinCosOfSteps(4096 - 512).sine, -0.70710678118654752, 1e-15);
}

}  // namespace
