// Size in bytes of one record of each fixed-size table of the level-data
// block, and of a room's arrays: what the reader allocates and walks per
// record, what the level record keeps, and what the writer emits.
#pragma once

#include <cstdint>

namespace RecordSize {
constexpr uint32_t Animation = 40, StateChange = 6, AnimDispatch = 8, Moveable = 18,
                   StaticMesh = 32, SpriteTexture = 16, SpriteSequence = 8, Camera = 16,
                   FlybyCamera = 40, SoundSource = 16, Box = 8, Zone = 20, ObjectTexture = 38,
                   Item = 24, AIObject = 24, SoundDetail = 8;
constexpr uint32_t RoomVertex = 12, RoomRectangle = 10, RoomTriangle = 8, RoomSprite = 4,
                   RoomPortal = 32, RoomSector = 8, RoomLight = 46, RoomStatic = 20;
// The records inside a mesh record.
constexpr uint32_t MeshVertex = 6, MeshNormal = 6, TexturedQuad = 12, TexturedTriangle = 10;
// The tables of plain 16-bit and 32-bit values.
constexpr uint32_t Word = 2, Long = 4;
}  // namespace RecordSize
