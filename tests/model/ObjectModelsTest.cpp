/*
 * Tests how ObjectLibrary reads animations, moveables and static meshes from levels that the
 * writer helpers encode and ParseBlock parses back. Each test builds a LevelDescription, encodes
 * and parses it, and then checks what the library or the ModelFrameCount, ModelFrame, PoseModel
 * and AssembledVertices helpers give. The cases cover frame counts taken from the frame words that
 * lie between animations, and animation ranges handed out by moveable order. They also cover
 * tables cut short by the block's end, parts limited to the mesh pointer table, the player taking
 * the meshes of object 8, and damaged records that must read as zeros without leaving the arrays.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/ObjectModels.h"
#include "model/Pose.h"
#include "tests/model/ModelTestSupport.h"

namespace {

using Axis = SingleAxisRotation::Axis;

// A frame of one mesh whose root offset tells frames apart.
FrameDescription NumberedFrame(int16_t number) {
    // The single rotation gives one part, and only the root offset's x differs from frame to
    // frame, so an expected offset names the frame it came from.
    return FrameDescription{.bounds = {}, .offset = {number, 0, 0}, .rotations = {SingleAxisRotation{Axis::Y, 0}}};
}

// Numbers the frames first, first + 1 and so on, and encodes each one in frameSize words so the
// spacing can be chosen.
std::vector<uint16_t> NumberedFrames(int16_t first, int count, uint8_t frameSize) {
    std::vector<FrameDescription> frames;
    for (int i = 0; i < count; ++i) frames.push_back(NumberedFrame(static_cast<int16_t>(first + i)));
    return EncodeFrames(frames, frameSize);
}

// Animation 0: three frames of 10 words and 5 words more before animation 2
// (its frameEnd says two frames). Animation 1: an empty slot. Animation 2:
// two frames of 11 words, up to the end of the frame words. Animation 3: an
// empty slot whose stray frameOffset lies inside animation 2's frames.
LevelDescription LevelWithAnimations() {
    LevelDescription level;
    // Each mesh's vertex x equals its index, so a mesh list can be checked against these four
    // meshes.
    level.meshes = {PointMesh({0, 0, 0}), PointMesh({1, 0, 0}), PointMesh({2, 0, 0}), PointMesh({3, 0, 0})};
    // Three 10-word frames fill words 0 to 29, and five filler words take 30 to 34. Animation 2
    // therefore starts at word 35, which is byte 70, the frameOffset below.
    level.frames = NumberedFrames(100, 3, 10);
    level.frames.insert(level.frames.end(), 5, 0x7777);
    const std::vector<uint16_t> second = NumberedFrames(200, 2, 11);
    level.frames.insert(level.frames.end(), second.begin(), second.end());
    // Animation 0 gets 35 words before word 35, so 35 / 10 = 3 whole frames, whatever its frameEnd
    // says. Animation 2 gets 22 words, so 22 / 11 = 2 frames. Animation 3's byte 80 is word 40,
    // inside animation 2.
    level.animations = EncodeAnimations({
        {.frameOffset = 0, .frameRate = 1, .frameSize = 10, .frameStart = 0, .frameEnd = 1},
        {.frameOffset = 70, .frameSize = 0},
        {.frameOffset = 70, .frameRate = 2, .frameSize = 11},
        {.frameOffset = 80, .frameSize = 0},
    });
    // Moveable 0 owns animations 0 and 1 because moveable 5 starts at 2. Moveable 5 owns 2 and 3,
    // the rest of the table. Objects 6 and 8 have no animation.
    level.moveables = EncodeMoveables({
        {.objectID = 0, .numMeshes = 2, .startingMesh = 0, .animation = 0},
        {.objectID = 5, .numMeshes = 1, .startingMesh = 1, .animation = 2},
        {.objectID = 6, .numMeshes = 1, .startingMesh = 1, .animation = kNoAnimation},
        {.objectID = 8, .numMeshes = 2, .startingMesh = 2, .animation = kNoAnimation},
    });
    // Mesh 9 lies past the four meshes.
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 3}, {.id = 13, .mesh = 9}});
    return level;
}

std::unique_ptr<trLevel> Parse(const LevelDescription& description) {
    return ParseBlock(EncodeLevelData(description));
}

TEST(ObjectModelsTest, FrameCountsAreTheWholeFramesBeforeTheNextAnimationsFrames) {
    const auto level = Parse(LevelWithAnimations());
    const ObjectLibrary library(*level);
    ASSERT_EQ(library.AnimationCount(), 4u);
    EXPECT_EQ(library.FrameCount(0), 3u);
    EXPECT_EQ(library.FrameCount(1), 0u);
    EXPECT_EQ(library.FrameCount(2), 2u);
    EXPECT_EQ(library.FrameCount(3), 0u);
    // An animation index past the four-entry table counts no frames.
    EXPECT_EQ(library.FrameCount(4), 0u);
    // The third frame of animation 0 has offset 100 + 2.
    EXPECT_EQ(library.Frame(0, 2, 1)->offset[0], 102);
    EXPECT_EQ(library.Frame(2, 1, 1)->offset[0], 201);
    EXPECT_EQ(library.Animation(2)->frameRate, 2u);
    // Frame 3 is one past animation 0's three frames.
    EXPECT_FALSE(library.Frame(0, 3, 1).has_value());
    EXPECT_FALSE(library.Frame(1, 0, 1).has_value());
    EXPECT_FALSE(library.Animation(4).has_value());
}

TEST(ObjectModelsTest, EachMoveableOwnsTheAnimationsUpToTheNextMoveablesFirst) {
    const auto level = Parse(LevelWithAnimations());
    const ObjectLibrary library(*level);
    const struct {
        uint32_t objectID, first, count;
    } cases[] = {{0, 0, 2}, {5, 2, 2}, {6, 0, 0}, {8, 0, 0}};
    for (const auto& c : cases) {
        const MoveableModel* model = library.FindMoveable(c.objectID);
        ASSERT_NE(model, nullptr) << c.objectID;
        EXPECT_EQ(model->animationCount, c.count) << c.objectID;
        if (c.count != 0) {
            EXPECT_EQ(model->firstAnimation, c.first) << c.objectID;
        }
    }
    const MoveableModel& player = *library.FindMoveable(0);
    // ModelFrameCount counts animations from the model's first one, so index 2 for the player
    // would be absolute animation 2. That animation belongs to moveable 5, so it gives 0.
    EXPECT_EQ(ModelFrameCount(library, player, 0), 3u);
    EXPECT_EQ(ModelFrameCount(library, player, 1), 0u);  // the empty slot
    EXPECT_EQ(ModelFrameCount(library, player, 2), 0u);  // not the player's
    // Moveable 5's animation 0 is absolute animation 2, whose second frame has offset 201.
    EXPECT_EQ(ModelFrame(library, *library.FindMoveable(5), 0, 1)->offset[0], 201);
}

// A count far beyond the block leaves that many zero records that the block
// never supplied (up to gigabytes of them): the table where the block ran
// out holds no objects, instead of a model made for every zero record.
TEST(ObjectModelsTest, TheTableWhereTheBlockRunsOutHoldsNoObjects) {
    struct Case {
        const char* name;
        LevelCount count;
        // What is left: the tables before the one cut are whole, those after it empty.
        std::size_t animations;
        std::size_t moveables;
    };
    // The tables follow in this order: animations, moveables, static meshes. Cutting one table
    // leaves the tables before it whole and the tables after it empty.
    const Case cases[] = {{"animations", LevelCount::Animations, 0, 0},
                          {"moveables", LevelCount::Moveables, 4, 0},
                          {"static meshes", LevelCount::StaticMeshes, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDescription description = LevelWithAnimations();
        // A count of 300000 records is far more than the encoded block holds, so the block runs
        // out inside that table.
        description.countOverrides[c.count] = 300000;
        const auto level = Parse(description);
        ASSERT_FALSE(TableFilled(*level, c.name));
        const ObjectLibrary library(*level);
        EXPECT_EQ(library.AnimationCount(), c.animations);
        EXPECT_EQ(library.Moveables().size(), c.moveables);
        // ReadMoveables on the parsed level agrees with the library's moveable list.
        EXPECT_EQ(ReadMoveables(*level).size(), c.moveables);
        EXPECT_TRUE(library.Statics().empty());
    }
    const auto whole = Parse(LevelWithAnimations());
    EXPECT_TRUE(TableFilled(*whole, "moveables"));
    EXPECT_EQ(ObjectLibrary(*whole).Moveables().size(), 4u);
}

// Parts past the end of the mesh pointer table are not made: a damaged
// record's 65,535 parts would otherwise cost memory out of all proportion
// to the 18 bytes that claim them.
TEST(ObjectModelsTest, PartsEndWithTheMeshPointerTable) {
    // Valid parts can only use pointer-table indices 0 to 3.
    LevelDescription description = LevelWithAnimations();  // four meshes, four pointers
    // Object 1 keeps parts 1 to 3 out of its 65535. Object 2 starts at 4, past the table, and gets
    // none. Object 3 fits whole.
    description.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 65535, .startingMesh = 1, .animation = 0},
                                             {.objectID = 2, .numMeshes = 65535, .startingMesh = 4},
                                             {.objectID = 3, .numMeshes = 2, .startingMesh = 2}});
    const auto level = Parse(description);
    const ObjectLibrary library(*level);
    ASSERT_EQ(library.Moveables().size(), 3u);
    EXPECT_EQ(library.Moveables()[0].meshes, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(library.Moveables()[0].nodes.size(), 3u);
    // The record keeps its declared count even though only three parts were made.
    EXPECT_EQ(library.Moveables()[0].record.numMeshes, 65535);
    EXPECT_TRUE(library.Moveables()[1].meshes.empty());
    EXPECT_TRUE(library.Moveables()[1].nodes.empty());
    EXPECT_EQ(library.Moveables()[2].meshes, (std::vector<int32_t>{2, 3}));
    // PoseModel gives one matrix for each part that was made, not for each part declared.
    EXPECT_EQ(PoseModel(library, library.Moveables()[0], 0, 0).size(), 3u);
}

TEST(ObjectModelsTest, PlayerTakesTheMeshesOfObjectEightSlotBySlot) {
    const auto level = Parse(LevelWithAnimations());
    const ObjectLibrary library(*level);
    // The player's own record points at meshes 0 and 1, but it takes object 8's meshes 2 and 3.
    EXPECT_EQ(library.FindMoveable(0)->meshes, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(library.FindMoveable(5)->meshes, (std::vector<int32_t>{1}));
    EXPECT_EQ(library.FindMoveable(8)->meshes, (std::vector<int32_t>{2, 3}));
    ASSERT_EQ(library.Statics().size(), 2u);
    EXPECT_EQ(library.Statics()[0].record.id, 12u);
    EXPECT_EQ(library.Statics()[0].mesh, 3);
    // Static 13's mesh 9 is past the mesh table and reads as -1.
    EXPECT_EQ(library.Statics()[1].mesh, -1);
}

TEST(ObjectModelsTest, PlayerKeepsItsOwnMeshesWithoutObjectEight) {
    LevelDescription description = LevelWithAnimations();
    description.moveables = EncodeMoveables({{.objectID = 0, .numMeshes = 2, .startingMesh = 0}});
    const auto level = Parse(description);
    // With no object 8 in the level, the player keeps meshes 0 and 1 from its own startingMesh.
    EXPECT_EQ(ObjectLibrary(*level).FindMoveable(0)->meshes, (std::vector<int32_t>{0, 1}));
}

// Each case damages one thing; reading and posing every moveable in every
// frame must stay inside the arrays (the sanitizer build checks) and give
// zeros where the data is missing.
struct DamageCase {
    const char* name;
    void (*damage)(LevelDescription&);
};

const DamageCase kDamage[] = {
    {"TreeIndexPastTheWords",
     [](LevelDescription& l) {
         // The mesh tree index points far past the tree words.
         l.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 3, .meshTree = 0xFFFFFFFF, .animation = 0}});
     }},
    {"TreeRunsOutMidNode",
     [](LevelDescription& l) {
         // Three tree words end partway through a node.
         l.meshTrees = {2, 10, 20};
         l.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 65535, .startingMesh = 65535, .animation = 0}});
     }},
    {"FrameOffsetPastTheWords",
     [](LevelDescription& l) { l.animations = EncodeAnimations({{.frameOffset = 0xFFFFFFFF, .frameSize = 255}}); }},
    {"FrameLargerThanTheWords",
     [](LevelDescription& l) { l.animations = EncodeAnimations({{.frameOffset = 2, .frameSize = 255}}); }},
    {"TwoWordRotationCutByTheFrameEnd",
     [](LevelDescription& l) {
         // Nine words of bounds and offset come first. The tenth word starts a rotation whose
         // second word would fall past the 10-word frame.
         l.frames = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0100};
         l.animations = EncodeAnimations({{.frameOffset = 0, .frameSize = 10}});
     }},
    {"AnimationIndexPastTheTable",
     [](LevelDescription& l) { l.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 2, .animation = 0xFFFE}}); }},
    {"DeclaredCountsLargerThanTheBlock",
     [](LevelDescription& l) {
         // The block claims 1000 moveables but is cut 200 bytes before its encoded end.
         l.countOverrides[LevelCount::Moveables] = 1000;
         l.levelDataCut = EncodeLevelData(l).size() - 200;
     }},
};

class DamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, ReadsNothingOutsideTheArrays) {
    LevelDescription description;
    description.meshes = {PointMesh({1, 2, 3}), PointMesh({4, 5, 6})};
    // The base level is whole: two meshes, a two-node tree, two 12-word frames and one three-part
    // moveable. Each damage case then changes one piece of it.
    description.meshTrees = EncodeMeshTree({{kTreePush, 1, 2, 3}, {kTreePop, 4, 5, 6}});
    description.frames = NumberedFrames(1, 2, 12);
    description.animations = EncodeAnimations({{.frameOffset = 0, .frameSize = 12}});
    description.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 3, .animation = 0}});
    GetParam().damage(description);
    const auto level = Parse(description);
    const ObjectLibrary library(*level);
    const auto meshes = ParseLevelMeshes(*level);
    for (const MoveableModel& model : library.Moveables()) {
        EXPECT_EQ(model.nodes.size(), model.meshes.size());
        // The loops run one past the last animation and one past the last frame on purpose, so
        // out-of-range indices are read as well.
        for (uint32_t a = 0; a <= model.animationCount; ++a) {
            const uint32_t frames = ModelFrameCount(library, model, a);
            for (uint32_t f = 0; f <= frames; ++f) {
                const std::vector<Matrix4> parts = PoseModel(library, model, a, f);
                EXPECT_EQ(parts.size(), model.meshes.size());
                // The result is not compared. The call is there to make every vertex read under
                // the sanitizer.
                AssembledVertices(model, parts, meshes.get());
            }
        }
    }
}

// Each instance is named after its damage case.
INSTANTIATE_TEST_SUITE_P(Damaged, DamageTest, testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectModelsTest, DamagedTreeAndFrameReadAsZeros) {
    LevelDescription description;
    description.meshes = {PointMesh({1, 2, 3}), PointMesh({1, 2, 3}), PointMesh({1, 2, 3})};
    // A node needs a flag word and three coordinates, and only the flag and two coordinates are
    // given.
    description.meshTrees = {kTreePush, 7, 8};  // the node's z is missing
    description.frames = {0, 0, 0, 0, 0, 0, 5, 6, 7, 0x4400, 0x0100};
    // The second rotation is cut by the frame's end after its first word.
    description.animations = EncodeAnimations({{.frameOffset = 0, .frameSize = 11}});
    description.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 3, .animation = 0}});
    const auto level = Parse(description);
    const ObjectLibrary library(*level);
    const MoveableModel& model = library.Moveables()[0];
    // The cut node reads as all zeros, not as the 7 and 8 that are present.
    EXPECT_EQ(model.nodes[1].x, 0);
    EXPECT_EQ(model.nodes[1].flags, 0);
    const std::optional<AnimationFrame> frame = ModelFrame(library, model, 0, 0);
    ASSERT_TRUE(frame.has_value());
    // Three parts give three rotations. The first decodes whole, the cut second one reads as zero,
    // and the third, past the frame, reads as zero too.
    EXPECT_EQ(frame->rotations, (std::vector<MeshAngles>{{1024, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

}  // namespace
