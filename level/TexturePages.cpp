/*
 * Finds a texture page's tile inside the level's 32-bit or 16-bit tile block, with one bounds
 * check that TileOf shares between both depths.
 */
#include "level/TexturePages.h"

#include <algorithm>
#include <cstddef>

#include "level/trLevel.h"

namespace {

const uint8_t* TileOf(const trLevel& level, const OwnedBytes& block, uint32_t declaredSize, uint32_t pageBytes,
                      int32_t page) {
    if (page < 0 || page >= PageCount(level) || !block.allocated()) {
        return nullptr;
    }
    // A tile must fit within both the declared size and the allocated array. With 300,000 usable
    // bytes of 32-bit data, 300,000 / 262,144 is 1, so only page 0 is returned.
    const std::size_t usable = std::min<std::size_t>(declaredSize, block.byteCount());
    if (static_cast<std::size_t>(page) >= usable / pageBytes) {
        return nullptr;
    }
    return block.bytes() + static_cast<std::size_t>(page) * pageBytes;
}

}  // namespace

int32_t PageCount(const trLevel& level) { return static_cast<int32_t>(level.textiles32Size / kPageBytes32); }

const uint8_t* Tile32(const trLevel& level, int32_t page) {
    return TileOf(level, level.textiles32, level.textiles32Size, kPageBytes32, page);
}

const uint8_t* Tile16(const trLevel& level, int32_t page) {
    return TileOf(level, level.textiles16, level.textiles16Size, kPageBytes16, page);
}

std::shared_ptr<const uint8_t[]> SharedTile32(const trLevel& level, int32_t page) {
    const uint8_t* tile = Tile32(level, page);
    return tile != nullptr ? level.textiles32.Share(tile) : nullptr;
}
