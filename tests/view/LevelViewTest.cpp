// The level view on the software Direct3D: rooms where their vertices say,
// sides, light and tint, statics and items placed, and the draw options.
#include <gtest/gtest.h>

#include <cmath>

#include "render/dxBufferLuz.h"
#include "tests/view/ViewTestSupport.h"

namespace {

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

Rgb RgbOf(uint32_t pixel) {
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")"; }

// Lighting off draws the texels as they are, so page colours compare exactly.
const LevelDrawOptions kFullBright{.roomLighting = false};

// Room 0, origin (2048, 4096): a floor cell 1024 wide at y -256 (page 0)
// and a wall of page 1 in the plane z = 0 of the room, from y -256 up to
// -768, facing -z.
LevelDescription FloorAndWallLevel() {
    LevelDescription level = SolidPagesLevel();
    RoomGeometryDescription room;
    room.info = {.x = 2048, .z = 4096, .yBottom = 0, .yTop = -1024};
    room.rectangles = {FloorCell(room, 0, 0, 1024, -256, 0),
                       Cell(room.vertices, {{{0, -256, 0}, {0, -768, 0}, {1024, -768, 0}, {1024, -256, 0}}}, 1)};
    level.rooms = {EncodeRoom(room)};
    return level;
}

// Seen straight down over (2560, 4608), 32 units a pixel: the floor covers
// pixels 16 to 47 both ways (level z grows up the picture); the wall is
// edge-on.
TEST(LevelView, RoomSeenFromAboveLandsAtItsOrigin) {
    ViewedLevel viewed(FloorAndWallLevel(), 64, 64);
    viewed.Frame(MapOver(2560, 4608, 2048), kFullBright);
    const struct {
        int x, y;
        uint32_t colour;
    } kPixels[] = {{16, 16, kPageColours[0]}, {47, 47, kPageColours[0]}, {16, 47, kPageColours[0]},
                   {30, 30, kPageColours[0]}, {15, 30, kClearColour},    {48, 30, kClearColour},
                   {30, 15, kClearColour},    {30, 48, kClearColour}};
    for (const auto& p : kPixels) {
        EXPECT_EQ(viewed.Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

// Seen along +z from in front of the room, 32 units a pixel, centred on
// display (2560, 512): the wall's display y 256..768 covers rows 24 to 39,
// level x 2048..3072 columns 16 to 47; the floor is edge-on.
TEST(LevelView, RoomSeenFromTheSideHasItsAbsoluteHeight) {
    ViewedLevel viewed(FloorAndWallLevel(), 64, 64);
    LevelCamera side = MapOver(2560, 4096, 2048);
    side.eye = {2560, 512, 0};
    side.target = {2560, 512, 4096};
    side.up = {0, 1, 0};
    viewed.Frame(side, kFullBright);
    const struct {
        int x, y;
        uint32_t colour;
    } kPixels[] = {{16, 24, kPageColours[1]}, {47, 39, kPageColours[1]}, {30, 23, kClearColour},
                   {30, 40, kClearColour},    {15, 30, kClearColour},    {48, 30, kClearColour}};
    for (const auto& p : kPixels) {
        EXPECT_EQ(viewed.Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST(LevelView, DoubleSidedFaceIsSeenFromBehindAndASingleSidedOneIsNot) {
    ViewedLevel viewed(TwoSidedWallLevel(), 128, 64);

    // The cells' middles are 16 pixels either side of the middle column,
    // mirrored when seen from behind.
    const struct {
        const char* side;
        float eyeZ;
        int singleColumn, doubleColumn;
        uint32_t single;
    } kSides[] = {{"front", -4096, 48, 80, kPageColours[0]}, {"behind", 4096, 80, 48, kClearColour}};
    for (const auto& side : kSides) {
        const LevelCamera camera = FacingTheWall(side.eyeZ);
        viewed.Frame(camera, kFullBright);
        EXPECT_EQ(viewed.Pixel(side.singleColumn, 32), side.single) << side.side;
        EXPECT_EQ(viewed.Pixel(side.doubleColumn, 32), kPageColours[1]) << side.side;
    }
}

// Page 0 is (200, 100, 50). With its light on a room modulates twice by the
// vertex colour widened to 8 bits (x 8): round(2 x texel x light / 255),
// at most 255; with it off the texel is drawn as it is.
TEST(LevelView, VertexLightModulatesTheTexels) {
    const struct {
        uint8_t red, green, blue;
        bool lighting;
        Rgb expected;
    } kCases[] = {
        {16, 16, 16, true, {201, 100, 50}},   // 2 x 200 x 128 / 255 = 200.8
        {8, 31, 0, true, {100, 195, 0}},      // 2 x 200 x 64 / 255 = 100.4; 2 x 100 x 248 / 255 = 194.5
        {31, 31, 31, true, {255, 195, 97}},   // 389 clamped; 2 x 50 x 248 / 255 = 97.3
        {0, 0, 0, true, {0, 0, 0}},
        {8, 31, 0, false, {200, 100, 50}},
        {0, 0, 0, false, {200, 100, 50}},
    };
    for (const auto& c : kCases) {
        LevelDescription level = SolidPagesLevel();
        RoomGeometryDescription room;
        room.rectangles = {FloorCell(room, 0, 0, 1024, 0, 0, RoomColour(c.red, c.green, c.blue))};
        level.rooms = {EncodeRoom(room)};
        ViewedLevel viewed(level, 16, 16);
        viewed.Frame(MapOver(512, 512, 2048), {.roomLighting = c.lighting});
        EXPECT_EQ(RgbOf(viewed.Pixel(8, 8)), c.expected)
            << int(c.red) << "," << int(c.green) << "," << int(c.blue) << (c.lighting ? " lit" : " full bright");
    }
}

// Two equal floors side by side, the second a water room: the tint takes
// from red and green and leaves blue, with the room light on or off, and
// leaves dry rooms alone.
TEST(LevelView, WaterTintColoursWaterRoomsOnly) {
    LevelDescription level = SolidPagesLevel();
    for (int r = 0; r < 2; ++r) {
        RoomGeometryDescription room;
        room.info.x = r * 1024;
        room.water = r == 1;
        room.rectangles = {FloorCell(room, 0, 0, 1024, 0, 0)};
        level.rooms.push_back(EncodeRoom(room));
    }
    ViewedLevel viewed(level, 32, 16);
    for (const bool lighting : {true, false}) {
        viewed.Frame(MapOver(1024, 512, 1024, 2.0f), {.roomLighting = lighting, .waterTint = false});
        const Rgb dry = RgbOf(viewed.Pixel(8, 8));
        EXPECT_EQ(RgbOf(viewed.Pixel(24, 8)), dry);
        viewed.Frame(MapOver(1024, 512, 1024, 2.0f), {.roomLighting = lighting, .waterTint = true});
        EXPECT_EQ(RgbOf(viewed.Pixel(8, 8)), dry);
        const Rgb wet = RgbOf(viewed.Pixel(24, 8));
        EXPECT_LT(wet.red, dry.red) << lighting;
        EXPECT_LT(wet.green, dry.green) << lighting;
        EXPECT_EQ(wet.blue, dry.blue) << lighting;
    }
}

// A quarter turn (right-handed about level y, as a frame turns a part)
// takes the mesh's (x, z) to (z, -x): x 100..500 becomes z -500..-100 and
// z -100..100 becomes x -100..100. So the static covers level x 2460..2660,
// z 4108..4508, and the item x 2460..2660, z 4408..4808. Seen from above
// over (2560, 4608) at 32 units a pixel (z up the picture).
TEST(LevelView, StaticAndItemTurnedAQuarterLandAtHandComputedPlaces) {
    ViewedLevel viewed(PlacedLevel(), 64, 64);
    const LevelFrameStats stats = viewed.Frame(MapOver(2560, 4608, 2048), kFullBright);
    EXPECT_EQ(stats.statics, 1u);
    EXPECT_EQ(stats.items, 1u);
    const struct {
        const char* what;
        int x, y;
        uint32_t colour;
    } kPixels[] = {
        {"static's middle (2560, 4308)", 32, 41, kPageColours[2]},
        {"static's end (2640, 4130)", 34, 46, kPageColours[2]},
        {"item's middle (2560, 4608)", 32, 32, kPageColours[3]},
        {"unturned static would be here (2860, 4608)", 41, 32, kPageColours[0]},
        {"turned the other way the static would be here (2560, 4908)", 32, 22, kPageColours[0]},
        {"beside both (2760, 4308)", 38, 41, kPageColours[0]},
    };
    for (const auto& p : kPixels) {
        EXPECT_EQ(viewed.Pixel(p.x, p.y), p.colour) << p.what;
    }
}

// The View toggles decide what a frame submits. Room 1 is room 0's
// alternate, at the same place, of page 1.
TEST(LevelView, DrawOptionsChooseWhatIsDrawn) {
    LevelDescription level = PlacedLevel();
    RoomGeometryDescription alternate;
    alternate.info = {.x = 2048, .z = 4096, .yBottom = 0, .yTop = -1024};
    alternate.rectangles = {FloorCell(alternate, 0, 0, 1024, -256, 1)};
    RoomDescription room0 = level.rooms[0];
    room0.alternateRoom = 1;
    level.rooms = {room0, EncodeRoom(alternate)};
    ViewedLevel viewed(level, 64, 64);
    const struct {
        const char* what;
        LevelDrawOptions options;
        uint32_t rooms, statics, items;
        uint64_t triangles;  // a rectangle each: the floor, the static, the item's part
        uint32_t floor;
    } kCases[] = {
        {"everything", {}, 1, 1, 1, 6, kPageColours[0]},
        {"no statics", {.statics = false}, 1, 0, 1, 4, kPageColours[0]},
        {"no items", {.items = false}, 1, 1, 0, 4, kPageColours[0]},
        {"flipped rooms", {.flippedRooms = true}, 1, 0, 0, 2, kPageColours[1]},
        {"room 1 alone", {.onlyRoom = 1}, 1, 0, 0, 2, kPageColours[1]},
    };
    for (const auto& c : kCases) {
        LevelDrawOptions options = c.options;
        options.roomLighting = false;
        const LevelFrameStats stats = viewed.Frame(MapOver(2560, 4608, 2048), options);
        EXPECT_EQ(stats.rooms, c.rooms) << c.what;
        EXPECT_EQ(stats.statics, c.statics) << c.what;
        EXPECT_EQ(stats.items, c.items) << c.what;
        EXPECT_EQ(stats.triangles, c.triangles) << c.what;
        EXPECT_EQ(viewed.Pixel(20, 20), c.floor) << c.what;
        EXPECT_EQ(viewed.Pixel(32, 41), c.statics ? kPageColours[2] : c.floor) << c.what;
    }
}

}  // namespace
