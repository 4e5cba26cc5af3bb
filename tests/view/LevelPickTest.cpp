// Picking: what a pixel of the level view shows, at hand-chosen pixels, and
// always what was drawn there.
#include <gtest/gtest.h>

#include <array>
#include <numbers>
#include <optional>

#include "tests/view/ViewTestSupport.h"
#include "view/LevelPick.h"

namespace {

struct Expected {
    PickedKind kind;
    uint32_t room;
    uint32_t faceOrIndex;
    int32_t mesh;
};

void ExpectPick(const std::optional<LevelPick>& pick, const std::optional<Expected>& expected, const char* what) {
    ASSERT_EQ(pick.has_value(), expected.has_value()) << what;
    if (!pick) {
        return;
    }
    EXPECT_EQ(pick->kind, expected->kind) << what;
    EXPECT_EQ(pick->room, expected->room) << what;
    EXPECT_EQ(pick->kind == PickedKind::RoomFace ? pick->face : pick->index, expected->faceOrIndex) << what;
    EXPECT_EQ(pick->mesh, expected->mesh) << what;
}

// PlacedLevel seen from above as LevelView's tests see it: the static at
// pixel (32, 41), the item at (32, 32), the floor elsewhere inside pixels
// 16..47, nothing outside.
TEST(LevelPick, NamesTheFaceStaticOrItemAtAPixel) {
    ViewedLevel viewed(PlacedLevel(), 64, 64);
    const LevelCamera camera = MapOver(2560, 4608, 2048);
    const struct {
        const char* what;
        int x, y;
        LevelDrawOptions options;
        std::optional<Expected> expected;
    } kPixels[] = {
        {"static 0, mesh 0", 32, 41, {}, Expected{PickedKind::Static, 0, 0, 0}},
        {"item 0, mesh 1", 32, 32, {}, Expected{PickedKind::Item, 0, 0, 1}},
        {"the floor beside them", 20, 20, {}, Expected{PickedKind::RoomFace, 0, 0, -1}},
        {"the floor under the static, statics off", 32, 41, {.statics = false},
         Expected{PickedKind::RoomFace, 0, 0, -1}},
        {"the floor under the item, items off", 32, 32, {.items = false}, Expected{PickedKind::RoomFace, 0, 0, -1}},
        {"outside the room", 4, 4, {}, std::nullopt},
    };
    for (const auto& p : kPixels) {
        ExpectPick(PickAt(*viewed.view, camera, p.options, p.x + 0.5f, p.y + 0.5f, 64, 64), p.expected, p.what);
    }
}

// The single-sided cell (face 0) is not drawn from behind, so it cannot be
// picked there either; the double-sided one (face 1) can, from both sides.
TEST(LevelPick, FacesTurnedAwayAreNotPicked) {
    ViewedLevel viewed(TwoSidedWallLevel(), 128, 64);
    const struct {
        const char* what;
        float eyeZ;
        int column;
        std::optional<Expected> expected;
    } kCases[] = {
        {"single-sided, front", -4096, 48, Expected{PickedKind::RoomFace, 0, 0, -1}},
        {"double-sided, front", -4096, 80, Expected{PickedKind::RoomFace, 0, 1, -1}},
        {"single-sided, behind", 4096, 80, std::nullopt},
        {"double-sided, behind", 4096, 48, Expected{PickedKind::RoomFace, 0, 1, -1}},
    };
    for (const auto& c : kCases) {
        const LevelCamera camera = FacingTheWall(c.eyeZ);
        viewed.Frame(camera, {.roomLighting = false});
        ExpectPick(PickAt(*viewed.view, camera, {}, c.column + 0.5f, 32.5f, 128, 64), c.expected, c.what);
        EXPECT_EQ(viewed.Pixel(c.column, 32) != kClearColour, c.expected.has_value()) << c.what;
    }
}

// Through a perspective camera standing in one room and looking through a
// doorway (the whole wall x = 1024) into the next, each room a floor at
// y 0 and a ceiling at y -1024: rays meet the nearest face they cross.
TEST(LevelPick, PerspectiveRaysMeetTheNearestFace) {
    LevelDescription level = SolidPagesLevel();
    const std::array<ShortVector, 4> wall{{{0, 0, 0}, {0, -1024, 0}, {0, -1024, 1024}, {0, 0, 1024}}};
    for (uint16_t r : {uint16_t{0}, uint16_t{1}}) {
        RoomGeometryDescription room;
        room.info = {.x = 1024 * r, .z = 0, .yBottom = 0, .yTop = -1024};
        room.rectangles = {FloorCell(room, 0, 0, 1024, 0, 0),
                           Cell(room.vertices, {{{0, -1024, 0}, {1024, -1024, 0}, {1024, -1024, 1024}, {0, -1024, 1024}}}, 1)};
        PortalDescription doorway{static_cast<uint16_t>(1 - r), {static_cast<int16_t>(r == 0 ? -1 : 1), 0, 0}, wall};
        for (ShortVector& corner : doorway.corners) {
            corner.x = static_cast<int16_t>(r == 0 ? 1024 : 0);
        }
        room.portals = {doorway};
        level.rooms.push_back(EncodeRoom(room));
    }
    ViewedLevel viewed(level, 64, 64);
    LevelCamera camera;
    camera.eye = {200, 512, 512};
    camera.target = {2048, 512, 512};
    camera.fovY = std::numbers::pi_v<float> / 2;
    const struct {
        const char* what;
        int row;
        Expected expected;
    } kRows[] = {
        // Row 60 looks 0.89 down for each unit ahead: the floor 575 ahead, x 775.
        {"this room's floor", 60, {PickedKind::RoomFace, 0, 0, -1}},
        // Row 44 looks 0.39 down: the floor 1311 ahead, x 1511.
        {"the next room's floor", 44, {PickedKind::RoomFace, 1, 0, -1}},
        // Row 3 looks 0.89 up: the ceiling 575 ahead, x 775.
        {"this room's ceiling", 3, {PickedKind::RoomFace, 0, 1, -1}},
    };
    for (const auto& r : kRows) {
        ExpectPick(PickAt(*viewed.view, camera, {}, 32.5f, r.row + 0.5f, 64, 64), r.expected, r.what);
    }
}

}  // namespace
