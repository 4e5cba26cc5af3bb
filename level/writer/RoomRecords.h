// Encodes what makes a level a place, for the level writer's raw room and
// item arrays: a room's geometry (vertices with their light, rectangles,
// triangles, double-sided faces), its portals and statics, its alternate
// room and water flag, and the items placed in the level.
//
//   RoomGeometryDescription room;
//   room.info = {.x = 1024, .z = 2048, .yBottom = 0, .yTop = -1024};
//   room.vertices = {{{0, 0, 0}}, {{1024, 0, 0}}, {{0, 0, 1024}}};
//   room.triangles = {{{0, 1, 2}, /*texture*/ 0}};
//   level.rooms.push_back(EncodeRoom(room));
//   level.items = EncodeItems({{.objectID = 1, .room = 0, .x = 1536, .z = 2560}});
//
// Damaged variants are described the same way: a corner index past the
// vertices, a texture past the object textures, a static whose objectID
// has no static mesh record, an item in a room that does not exist, or a
// wrong numDataWords (RoomDescription::numDataWords after EncodeRoom).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "level/PlaceRecords.h"
#include "level/writer/LevelWriter.h"

// The 16-byte room info: the room's origin x, z and its vertical extent
// (y grows downward, so yTop < yBottom).
struct RoomInfoDescription {
    int32_t x = 0;
    int32_t z = 0;
    int32_t yBottom = 0;
    int32_t yTop = 0;
};

// A room vertex's light as 1-5-5-5: red in bits 10-14, green 5-9, blue 0-4.
constexpr uint16_t RoomColour(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>((red & 31) << 10 | (green & 31) << 5 | (blue & 31));
}

// 12 bytes: x and z relative to the room's origin, y absolute.
struct RoomVertexDescription {
    ShortVector position;
    int16_t lighting = 0;
    uint16_t attributes = 0;
    uint16_t colour = RoomColour(16, 16, 16);  // a texel shown as it is
};

// 10 bytes: four vertex indices, then the texture word.
struct RoomRectangleDescription {
    std::array<uint16_t, 4> indices{};
    uint16_t texture = 0;  // low 15 bits: the object texture
    bool doubleSided = false;  // written as kDoubleSidedBit
};

// 8 bytes: three vertex indices, then the texture word.
struct RoomTriangleDescription {
    std::array<uint16_t, 3> indices{};
    uint16_t texture = 0;
    bool doubleSided = false;
};

// 32 bytes: the room it opens into, its normal, and its four corners placed
// like the room's vertices (x and z relative to the room's origin, y
// absolute).
struct PortalDescription {
    uint16_t adjoiningRoom = 0;
    ShortVector normal;
    std::array<ShortVector, 4> corners{};
};

// 20 bytes: a static mesh standing in the room, at level coordinates.
struct RoomStaticDescription {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint16_t rotation = 0;  // 65,536 per turn about the vertical axis
    uint16_t intensity1 = 0;
    uint16_t intensity2 = 0;
    uint16_t objectID = 0;  // the ID of a static mesh record
};

struct RoomGeometryDescription {
    RoomInfoDescription info;
    std::vector<RoomVertexDescription> vertices;
    std::vector<RoomRectangleDescription> rectangles;
    std::vector<RoomTriangleDescription> triangles;
    std::vector<PortalDescription> portals;
    std::vector<RoomStaticDescription> statics;
    uint16_t alternateRoom = kNoAlternate;
    bool water = false;  // written as kWaterFlag
};

// 24 bytes: an object placed in the level, at level coordinates.
struct ItemDescription {
    int16_t objectID = 0;
    int16_t room = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int16_t angle = 0;  // 65,536 per turn about the vertical axis
    int16_t intensity = 0;
    int16_t ocb = 0;
    uint16_t flags = 0;
};

std::array<uint8_t, 16> EncodeRoomInfo(const RoomInfoDescription& info);
std::vector<uint8_t> EncodeRoomVertices(const std::vector<RoomVertexDescription>& vertices);
std::vector<uint8_t> EncodeRoomRectangles(const std::vector<RoomRectangleDescription>& rectangles);
std::vector<uint8_t> EncodeRoomTriangles(const std::vector<RoomTriangleDescription>& triangles);
std::vector<uint8_t> EncodePortals(const std::vector<PortalDescription>& portals);
std::vector<uint8_t> EncodeRoomStatics(const std::vector<RoomStaticDescription>& statics);
std::vector<uint8_t> EncodeItems(const std::vector<ItemDescription>& items);

// The room record of the geometry, with no sectors, lights or sprites and
// numDataWords left to the writer (derived from what it writes).
RoomDescription EncodeRoom(const RoomGeometryDescription& room);
