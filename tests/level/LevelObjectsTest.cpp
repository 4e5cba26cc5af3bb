/*
 * Checks that moveable and static mesh records decode field by field, and that FindMeshUsers maps
 * each mesh record to the objects that use it. Each test builds a LevelDescription, encodes it to
 * a level-data block and parses it with ParseBlock. The results are then read back through
 * ReadMoveables, ReadStaticMeshes, MeshRecordOffsets, FindMeshUsers and DescribeMeshUser. A
 * moveable covers numMeshes entries of the mesh pointer table from startingMesh. An entry names a
 * mesh only when its offset is exactly the start of a record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "level/LevelObjects.h"
#include "level/writer/ObjectRecords.h"
#include "tests/level/LevelTestSupport.h"

namespace {

using Kind = MeshUser::Kind;

// Meshes of different record lengths, so a pointer into the middle of one
// is no record start.
MeshDescription MeshWithVertices(int count) {
    // Vertex i sits at (i, 0, 0), so the record grows with count and each mesh's vertices differ.
    MeshDescription mesh;
    for (int i = 0; i < count; ++i) mesh.vertices.push_back({static_cast<int16_t>(i), 0, 0});
    return mesh;
}

// Four meshes; two moveables share mesh 1, a static uses mesh 2, mesh 3 has
// no user.
LevelDescription LevelWithObjects() {
    LevelDescription level;
    // Meshes hold 1 to 4 vertices, which gives the record starts 0, 24, 56 and 92 that the pointer
    // test relies on.
    for (int i = 1; i <= 4; ++i) level.meshes.push_back(MeshWithVertices(i));
    // Moveable 443 spans table entries 0 and 1, and moveable 7 starts at entry 1, so mesh 1 gets
    // two users.
    level.moveables = EncodeMoveables({
        {.objectID = 443, .numMeshes = 2, .startingMesh = 0, .meshTree = 5, .frameOffset = 40, .animation = 3},
        {.objectID = 7, .numMeshes = 1, .startingMesh = 1},
    });
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 2}});
    return level;
}

std::unique_ptr<trLevel> Parse(const LevelDescription& description) {
    return ParseBlock(EncodeLevelData(description));
}

TEST(LevelObjectsTest, MoveablesAndStaticsDecodeEveryField) {
    const auto level = Parse(LevelWithObjects());
    const std::vector<MoveableRecord> moveables = ReadMoveables(*level);
    ASSERT_EQ(moveables.size(), 2u);
    EXPECT_EQ(moveables[0].objectID, 443u);
    EXPECT_EQ(moveables[0].numMeshes, 2u);
    EXPECT_EQ(moveables[0].startingMesh, 0u);
    EXPECT_EQ(moveables[0].meshTree, 5u);
    EXPECT_EQ(moveables[0].frameOffset, 40u);
    EXPECT_EQ(moveables[0].animation, 3u);
    // The second moveable gives no animation, and it is expected to read back as kNoAnimation.
    EXPECT_EQ(moveables[1].animation, kNoAnimation);
    const std::vector<StaticMeshRecord> statics = ReadStaticMeshes(*level);
    ASSERT_EQ(statics.size(), 1u);
    EXPECT_EQ(statics[0].id, 12u);
    EXPECT_EQ(statics[0].mesh, 2u);
}

TEST(LevelObjectsTest, UsersFollowThePointerTableToListPositions) {
    const auto users = FindMeshUsers(*Parse(LevelWithObjects()));
    ASSERT_EQ(users.size(), 4u);
    // users is indexed by mesh record position. Each entry names the object and the part, which is
    // the entry's index within that moveable's run of meshes.
    EXPECT_EQ(users[0], (std::vector<MeshUser>{{Kind::Moveable, 443, 0}}));
    EXPECT_EQ(users[1], (std::vector<MeshUser>{{Kind::Moveable, 443, 1}, {Kind::Moveable, 7, 0}}));
    EXPECT_EQ(users[2], (std::vector<MeshUser>{{Kind::Static, 12, 0}}));
    EXPECT_TRUE(users[3].empty());
}

TEST(LevelObjectsTest, PointersOutsideTheTableOrBetweenRecordsNameNoMesh) {
    LevelDescription description = LevelWithObjects();
    // Entry 0 points inside the first record; entry 3 is past the table.
    description.meshPointers = std::vector<uint32_t>{2, 24, 56};
    // Moveable 1's parts map to table entries 0 to 3. Entry 0 holds 2, which is inside record 0,
    // so it names nothing. Entries 1 and 2 hold 24 and 56, which name meshes 1 and 2. Entry 3 is
    // past the three-entry table. The 0xFFFF moveable and the 0xFFFF static name nothing.
    description.moveables = EncodeMoveables({{.objectID = 1, .numMeshes = 4, .startingMesh = 0},
                                             {.objectID = 2, .numMeshes = 0xFFFF, .startingMesh = 0xFFFF}});
    description.staticMeshes = EncodeStaticMeshes({{.id = 9, .mesh = 0xFFFF}});
    const auto level = Parse(description);
    const std::vector<uint32_t> offsets = MeshRecordOffsets(level->meshData.bytes(), level->meshDataBytes);
    // The record starts come from walking the mesh data itself, not from the pointer table.
    ASSERT_EQ(offsets, (std::vector<uint32_t>{0, 24, 56, 92}));
    const auto users = FindMeshUsers(*level);
    ASSERT_EQ(users.size(), 4u);
    EXPECT_TRUE(users[0].empty());
    EXPECT_EQ(users[1], (std::vector<MeshUser>{{Kind::Moveable, 1, 1}}));
    EXPECT_EQ(users[2], (std::vector<MeshUser>{{Kind::Moveable, 1, 2}}));
    EXPECT_TRUE(users[3].empty());
}

TEST(LevelObjectsTest, DescriptionsNameKindIdAndPart) {
    EXPECT_EQ(DescribeMeshUser({Kind::Moveable, 443, 3}), "moveable 443 part 3");
    EXPECT_EQ(DescribeMeshUser({Kind::Static, 12, 0}), "static 12");
}

}  // namespace
