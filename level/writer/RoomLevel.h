// A seeded level of many rooms for benchmarks and fuzz seeds: rooms on a
// grid, each a box of floor, ceiling and walls cut into cells (each cell a
// rectangle or two triangles), with vertex light, some double-sided faces,
// doorways between neighbouring rooms joined by portals, statics standing
// on the floors and items of one posed moveable.
//
//   LevelDescription big = MakeRoomLevel(RoomLevelShape{});  // about 80,000 room triangles
//
// The same shape and seed always give the same bytes.
#pragma once

#include <cstdint>

#include "level/writer/LevelWriter.h"

struct RoomLevelShape {
    uint32_t seed = 1;
    int rooms = 200;
    // Room triangles in all, about: a rectangle counts as two.
    int roomTriangles = 80000;
    int doubleSidedPercent = 5;  // of the room faces
    int statics = 300;
    int items = 50;
    int pages = 32;  // texture pages, each in 32 and 16 bits
};

// Static mesh IDs are kRoomLevelFirstStaticID and up; every item is the
// moveable kRoomLevelMoveableID.
constexpr uint16_t kRoomLevelFirstStaticID = 10;
constexpr uint16_t kRoomLevelMoveableID = 100;

LevelDescription MakeRoomLevel(const RoomLevelShape& shape);
