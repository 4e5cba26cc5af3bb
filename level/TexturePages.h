// The level's texture tiles as pages: tile i of a tile block is page i, 256
// rows of 256 pixels. The 32-bit block holds them at 4 bytes a pixel, the
// 16-bit block the same tiles at 2. Plain data: the device's textures are
// made from these bytes by trTextura (geometry/trTextura.h).
//
// Nothing is read outside a block: a tile that the block does not hold whole
// is reported as missing.
#pragma once

#include <cstdint>
#include <memory>

struct trLevel;

constexpr int32_t kPageSide = 256;
constexpr uint32_t kPageBytes32 = kPageSide * kPageSide * 4;
constexpr uint32_t kPageBytes16 = kPageSide * kPageSide * 2;

// The number of pages: whole 32-bit tiles in the declared textiles32Size.
// The same count serves both depths.
int32_t PageCount(const trLevel& level);

// The first byte of tile page of the 32-bit or the 16-bit block, or null when
// page is not below PageCount or the block does not hold the whole tile
// within both its declared size and its array.
const uint8_t* Tile32(const trLevel& level, int32_t page);
const uint8_t* Tile16(const trLevel& level, int32_t page);

// The 32-bit tile as Tile32 finds it, held so that the level's tile block
// outlives any change to the level (for a device texture reading it in
// place); null where Tile32 is.
std::shared_ptr<const uint8_t[]> SharedTile32(const trLevel& level, int32_t page);
