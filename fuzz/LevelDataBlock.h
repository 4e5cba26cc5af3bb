// What the level-data fuzz targets share: the block's room-count filter and
// the copy of the block into a level as the container reader leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "level/Bytes.h"
#include "level/trLevel.h"

// The walk makes all numRooms rooms before it reads the first, even when
// the block cannot hold them; 65,535 rooms take milliseconds to make and
// free. Every room takes at least 49 bytes, so a block is tried only when
// its room count nearly fits: a few rooms past the end reach every path a
// few thousand would (fuzz_load_level still feeds those).
inline bool RoomCountNearlyFits(const uint8_t* data, size_t size) {
    constexpr size_t kRoomCountOffset = 4;
    constexpr size_t kSmallestRoomBytes = 49;
    constexpr size_t kRoomsPastTheEnd = 16;
    if (size < kRoomCountOffset + 2) return true;
    const size_t rooms = ReadU16(data, kRoomCountOffset);
    return rooms <= size / kSmallestRoomBytes + kRoomsPastTheEnd;
}

// Copies the block into the level as the container reader leaves it: the
// array holds exactly levelDataSize bytes.
inline void SetLevelData(trLevel& level, const uint8_t* data, size_t size) {
    level.levelData.Allocate(size);
    if (size != 0) std::memcpy(level.levelData.bytes(), data, size);
    level.levelDataSize = static_cast<uint32_t>(size);
}
