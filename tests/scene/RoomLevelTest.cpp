// The seeded many-room level of the benchmarks has the shape it promises,
// and its scene has nothing to leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <utility>

#include "level/writer/RoomLevel.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// The default shape builds a level whose 200 rooms must come through with no damage and nothing
// skipped; its 32-bit textiles hold 32 pages of 256 x 256 texels at 4 bytes each.
TEST(RoomLevelTest, BenchmarkShapeIsWhatTheScenesOfTheBenchmarksNeed) {
    const RoomLevelShape shape;
    const BuiltScene built(MakeRoomLevel(shape));
    const LevelScene& scene = built.scene;
    EXPECT_EQ(built.level->damage, std::vector<LevelDamage>{});
    EXPECT_EQ(scene.skipped.Total(), 0u);
    ASSERT_EQ(scene.rooms.size(), 200u);
    EXPECT_EQ(built.level->textiles32.byteCount(), 32u * 256 * 256 * 4);

    std::size_t triangles = 0;
    std::size_t doubleSided = 0;
    std::set<std::pair<uint32_t, uint32_t>> portals;
    for (uint32_t r = 0; r < scene.rooms.size(); ++r) {
        const SceneRoom& room = scene.rooms[r];
        // A rectangle counts as two triangles and every other face as one, giving about 80000
        // triangles in all.
        triangles += 2 * room.rectangles + (room.faces.size() - room.rectangles);
        doubleSided += room.doubleSidedFaces;
        // No face may turn its back to the room's middle, so every room looks whole from inside.
        EXPECT_EQ(FacesTurnedAway(room, RoomMiddle(room)), 0u) << "room " << r << " is seen from inside";
        EXPECT_FALSE(room.portals.empty()) << "room " << r;
        for (const ScenePortal& portal : room.portals) {
            portals.insert({r, portal.adjoiningRoom});
        }
    }
    EXPECT_NEAR(double(triangles), 80000.0, 4000.0);
    const std::size_t faces = std::accumulate(scene.rooms.begin(), scene.rooms.end(), std::size_t{0},
                                              [](std::size_t n, const SceneRoom& room) { return n + room.faces.size(); });
    EXPECT_NEAR(double(doubleSided) / double(faces), 0.05, 0.01);
    // Every portal from one room to another needs a portal leading back.
    for (const auto& [from, to] : portals) {
        EXPECT_TRUE(portals.count({to, from})) << from << " -> " << to << " has no way back";
    }
    EXPECT_EQ(scene.statics.size(), 300u);
    EXPECT_EQ(scene.items.size(), 50u);
    EXPECT_EQ(scene.posedMoveables.size(), 1u);
    for (const SceneStatic& placed : scene.statics) {
        // This dereferences the room's bounds, so every room holding a static must have them; the
        // position must lie strictly inside in x and z.
        const Bounds3d& box = *scene.rooms[placed.room].bounds;
        EXPECT_TRUE(placed.placement.position.x > box.min.x && placed.placement.position.x < box.max.x &&
                    placed.placement.position.z > box.min.z && placed.placement.position.z < box.max.z);
    }
}

TEST(RoomLevelTest, TheSameSeedGivesTheSameBytesAndAnotherSeedOthers) {
    const RoomLevelShape small{.seed = 7, .rooms = 5, .roomTriangles = 500, .statics = 6, .items = 3, .pages = 2};
    RoomLevelShape reseeded = small;
    reseeded.seed = 8;
    // Two builds from one seed must encode to identical bytes.
    EXPECT_EQ(EncodeLevelData(MakeRoomLevel(small)), EncodeLevelData(MakeRoomLevel(small)));
    EXPECT_NE(EncodeLevelData(MakeRoomLevel(small)), EncodeLevelData(MakeRoomLevel(reseeded)));
}

}  // namespace
