// The raw records that make a level a place, as typed values: a room's info,
// vertices, faces and portals, the statics standing in a room, and the items
// of the level, with the bits of their fields. Each decoder reads exactly
// its record's bytes; what the values index is checked by their user (the
// scene), not here. Plain values: any thread.
#pragma once

#include <array>
#include <cstdint>

#include "level/trLevel.h"

// The room's origin (x, z) in level units and its vertical extent; y grows
// downward, so yTop < yBottom.
struct RoomInfo {
    int32_t x = 0;
    int32_t z = 0;
    int32_t yBottom = 0;
    int32_t yTop = 0;
};

// x and z relative to the room's origin, y absolute.
struct RoomVertexRecord {
    std::array<int16_t, 3> position{};
    uint16_t colour = 0;  // 1-5-5-5 light: red in bits 10-14, green 5-9, blue 0-4 (scene/RoomLight.h)
};

// Bit 15 of a room face's texture word marks a double-sided face; the low
// 15 bits index the object textures.
constexpr uint16_t kDoubleSidedBit = 0x8000;
constexpr uint16_t kRoomFaceTextureMask = 0x7FFF;

// A rectangle (4 corners) or a triangle (3): vertex indices in face order.
struct RoomFaceRecord {
    std::array<uint16_t, 4> indices{};
    uint8_t cornerCount = 3;
    uint16_t texture = 0;  // the whole texture word
};

// Its corners placed like the room's vertices: x and z relative to the
// room's origin, y absolute.
struct PortalRecord {
    uint16_t adjoiningRoom = 0;
    std::array<int16_t, 3> normal{};
    std::array<std::array<int16_t, 3>, 4> corners{};
};

// At level coordinates; rotation in 65,536 steps per turn.
struct RoomStaticRecord {
    std::array<int32_t, 3> position{};
    uint16_t rotation = 0;
    uint16_t intensity1 = 0;
    uint16_t intensity2 = 0;
    uint16_t objectID = 0;  // the ID of a static mesh record
};

// At level coordinates; angle in 65,536 steps per turn.
struct ItemRecord {
    int16_t objectID = 0;
    int16_t room = 0;
    std::array<int32_t, 3> position{};
    uint16_t angle = 0;
    int16_t intensity = 0;
    int16_t ocb = 0;
    uint16_t flags = 0;
};

// The alternate room field of a room that has none.
constexpr uint16_t kNoAlternate = 0xFFFF;
// Bit 0 of the room flags marks a water room.
constexpr uint16_t kWaterFlag = 0x0001;

RoomInfo DecodeRoomInfo(const trRoom& room);
RoomVertexRecord DecodeRoomVertex(const trRoomVertex& record);
RoomFaceRecord DecodeRoomFace(const trRoomRectangle& record);
RoomFaceRecord DecodeRoomFace(const trRoomTriangle& record);
PortalRecord DecodePortal(const trRoomPortal& record);
RoomStaticRecord DecodeRoomStatic(const trRoomStatic& record);
ItemRecord DecodeItem(const trItem& record);
