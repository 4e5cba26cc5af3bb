// Rooms the camera cannot see are not submitted: by portals from the room
// the eye is in, by the view frustum from outside; and no room that shows
// is left out.
#include <gtest/gtest.h>

#include <numbers>

#include "geometry/Axes.h"
#include "level/writer/RoomLevel.h"
#include "tests/view/ViewTestSupport.h"
#include "view/LevelPick.h"
#include "view/RoomCulling.h"

namespace {

using Rooms = std::vector<uint32_t>;

// A room whose box spans level x0..x1 and z0..z1, floor y 0 to ceiling
// y -1024, made of a floor and a ceiling cell.
RoomGeometryDescription BoxRoom(int16_t x0, int16_t z0, int16_t x1, int16_t z1) {
    RoomGeometryDescription room;
    room.info = {.x = x0, .z = z0, .yBottom = 0, .yTop = -1024};
    const auto w = static_cast<int16_t>(x1 - x0);
    const auto d = static_cast<int16_t>(z1 - z0);
    room.rectangles = {Cell(room.vertices, {{{0, 0, 0}, {0, 0, d}, {w, 0, d}, {w, 0, 0}}}, 0),
                       Cell(room.vertices, {{{0, -1024, 0}, {w, -1024, 0}, {w, -1024, d}, {0, -1024, d}}}, 1)};
    return room;
}

// A doorway in the wall x = wallX (level), from z0 to z1 and from the floor
// up to y -512, its corners relative to the room's origin, opening into
// `into`; the normal points into the room that holds it (+1: towards +x).
PortalDescription Doorway(const RoomGeometryDescription& room, int16_t wallX, int16_t z0, int16_t z1, uint16_t into,
                          int16_t normalX) {
    const auto x = static_cast<int16_t>(wallX - room.info.x);
    const auto a = static_cast<int16_t>(z0 - room.info.z);
    const auto b = static_cast<int16_t>(z1 - room.info.z);
    return {into, {normalX, 0, 0}, {{{x, 0, a}, {x, -512, a}, {x, -512, b}, {x, 0, b}}}};
}

// Room 0 (A): x 0..1024, z 0..1024, a doorway at x 1024, z 448..576 into
// room 1 (B): x 1024..2048, which has doorways at x 2048 into room 3 (D,
// z 0..128) and room 4 (E, z 448..576). Room 2 (C): x 1024..2048,
// z -1024..0, beside B behind A's wall, with no portal at all.
LevelDescription PortalLevel() {
    LevelDescription level = SolidPagesLevel();
    RoomGeometryDescription a = BoxRoom(0, 0, 1024, 1024);
    RoomGeometryDescription b = BoxRoom(1024, 0, 2048, 1024);
    const RoomGeometryDescription c = BoxRoom(1024, -1024, 2048, 0);
    RoomGeometryDescription d = BoxRoom(2048, -512, 3072, 128);
    RoomGeometryDescription e = BoxRoom(2048, 128, 3072, 1024);
    a.portals = {Doorway(a, 1024, 448, 576, 1, -1)};
    b.portals = {Doorway(b, 1024, 448, 576, 0, 1), Doorway(b, 2048, 0, 128, 3, -1), Doorway(b, 2048, 448, 576, 4, -1)};
    d.portals = {Doorway(d, 2048, 0, 128, 1, 1)};
    e.portals = {Doorway(e, 2048, 448, 576, 1, 1)};
    for (const RoomGeometryDescription& room : {a, b, c, d, e}) {
        level.rooms.push_back(EncodeRoom(room));
    }
    return level;
}

// In A at level (512, -256, 512), looking along +x with a quarter-turn
// field of view: C and D lie in the view but behind walls; through A's
// doorway (z 448..576 at x 1024) the view reaches z 320..704 at x 2048,
// E's doorway but not D's.
LevelCamera InRoomA() {
    LevelCamera camera;
    camera.eye = {512, 256, 512};
    camera.target = {2048, 256, 512};
    camera.fovY = std::numbers::pi_v<float> / 2;
    return camera;
}

TEST(RoomCulling, RoomsAreSeenThroughPortalsOnly) {
    ViewedLevel viewed(PortalLevel(), 64, 64);
    const LevelCamera camera = InRoomA();
    const ViewFrustum frustum(camera.ViewProjection());
    for (uint32_t hidden : {2u, 3u}) {
        ASSERT_TRUE(frustum.Meets(DisplayBounds(*viewed.scene.rooms[hidden].bounds))) << hidden;
    }
    const LevelDrawList culled = viewed.view->Plan(camera, {});
    EXPECT_EQ(culled.rooms, (Rooms{0, 1, 4}));
    EXPECT_EQ(culled.eyeRoom, 0u);
    // Every room without culling, nearest the eye first: A, B, C beside
    // B, then E and D beyond B.
    EXPECT_EQ(viewed.view->Plan(camera, {.culling = false}).rooms, (Rooms{0, 1, 2, 4, 3}));
    const LevelFrameStats stats = viewed.Frame(camera);
    EXPECT_EQ(stats.rooms, 3u);
    EXPECT_EQ(stats.triangles, 3u * 4);
}

// Turned round, A's doorway is behind the eye: A alone.
TEST(RoomCulling, APortalBehindTheEyeShowsNothing) {
    ViewedLevel viewed(PortalLevel(), 64, 64);
    LevelCamera camera = InRoomA();
    camera.target = {-1024, 256, 512};
    EXPECT_EQ(viewed.view->Plan(camera, {}).rooms, (Rooms{0}));
}

// Standing in the doorway, the room on either side is seen whole.
TEST(RoomCulling, AnEyeInADoorwaySeesBothRooms) {
    ViewedLevel viewed(PortalLevel(), 64, 64);
    LevelCamera camera = InRoomA();
    camera.eye = {1020, 256, 512};
    camera.target = {1020, 256, -1024};
    EXPECT_EQ(viewed.view->Plan(camera, {}).rooms, (Rooms{0, 1}));
}

// With B flipped to its alternate (room 5, B's copy), the portals lead to
// the alternate instead.
TEST(RoomCulling, PortalsLeadToTheRoomOfTheSetShown) {
    LevelDescription level = PortalLevel();
    level.rooms.push_back(level.rooms[1]);
    level.rooms[1].alternateRoom = 5;
    ViewedLevel viewed(level, 64, 64);
    EXPECT_EQ(viewed.view->Plan(InRoomA(), {}).rooms, (Rooms{0, 1, 4}));
    EXPECT_EQ(viewed.view->Plan(InRoomA(), {.flippedRooms = true}).rooms, (Rooms{0, 5, 4}));
}

// From outside every room the view frustum decides: a map over A's middle
// shows A alone.
TEST(RoomCulling, FromOutsideRoomsOutsideTheViewAreLeftOut) {
    ViewedLevel viewed(PortalLevel(), 64, 64);
    const LevelDrawList list = viewed.view->Plan(MapOver(400, 400, 600), {});
    EXPECT_EQ(list.rooms, (Rooms{0}));
    EXPECT_FALSE(list.eyeRoom.has_value());
    // Over B: B first, then A, C and E (as near as each other, in their
    // order), then D.
    EXPECT_EQ(viewed.view->Plan(MapOver(1536, 512, 3000), {}).rooms, (Rooms{1, 0, 2, 4, 3}));
}

// The seeded many-room level: nine rooms of 4096 on a grid with doorways
// between neighbours. From inside, culling leaves rooms out, but never one
// that shows: at every pixel the nearest face of the culled frame (the ray
// test) is as near as that of the whole level. Depths rather than rooms
// are compared because neighbouring rooms' walls lie in one plane, and a
// double-sided one ties with the wall in front of it.
TEST(RoomCulling, NoRoomThatShowsIsLeftOut) {
    RoomLevelShape shape;
    shape.rooms = 9;
    shape.roomTriangles = 3000;
    shape.statics = 30;
    shape.items = 6;
    shape.pages = 4;
    constexpr int kWidth = 48;
    constexpr int kHeight = 32;
    ViewedLevel viewed(MakeRoomLevel(shape), kWidth, kHeight);
    const struct {
        const char* pose;
        D3DXVECTOR3 eye, target;
    } kPoses[] = {
        {"middle room, looking east", {6144, 1000, 6144}, {12000, 1000, 6144}},
        {"middle room, looking north-west", {6144, 1000, 6144}, {0, 800, 12000}},
        {"corner room, looking across the level", {600, 300, 600}, {12000, 900, 11000}},
        {"middle room, in the west doorway", {4100, 500, 6144}, {4100, 500, 0}},
        {"middle room, looking down at the floor", {6144, 1900, 6144}, {6200, 0, 6300}},
    };
    std::size_t leftOut = 0;
    for (const auto& pose : kPoses) {
        LevelCamera camera;
        camera.eye = pose.eye;
        camera.target = pose.target;
        camera.aspect = 1.5f;
        camera.zFar = 20000.0f;
        leftOut += viewed.scene.defaultRooms.size() - viewed.view->Plan(camera, {}).rooms.size();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::optional<LevelPick> whole =
                    PickAt(*viewed.view, camera, {.culling = false}, x + 0.5f, y + 0.5f, kWidth, kHeight);
                const std::optional<LevelPick> culled =
                    PickAt(*viewed.view, camera, {}, x + 0.5f, y + 0.5f, kWidth, kHeight);
                ASSERT_EQ(culled.has_value(), whole.has_value()) << pose.pose << " at " << x << "," << y;
                if (whole) {
                    EXPECT_NEAR(culled->depth, whole->depth, 1e-3f * whole->depth)
                        << pose.pose << ": room " << whole->room << " face " << whole->face << " shows at " << x
                        << "," << y << " but room " << culled->room << " face " << culled->face << " is drawn";
                }
            }
        }
    }
    EXPECT_GT(leftOut, 0u);
}

}  // namespace
