/*
 * Turns a level's raw texture tile blocks into device textures, one per page, in either a 32-bit
 * or a 16-bit format. The constructor fixes the page count from the level's declared 32-bit tile
 * size. CreatePages32 and CreatePages16 then fill their own page vector through the shared
 * CreatePages, which takes the format, page size and source members from a PageSet. A successful
 * call sets is32Bit, and GetPage32/GetPage16 look pages up by index through PageAt.
 */
#include "level/trTextura.h"

#include <algorithm>

#include "level/trLevel.h"
#include "render/dxDevice8.h"

// Where the pages of one depth come from.
struct trTextura::PageSet {
    D3DFORMAT format;
    uint32_t pageBytes;
    // Member pointer to the trLevel array holding the tiles, read as level->*block.
    OwnedBytes trLevel::*block;
    // Member pointer to the byte count the level declares for that array.
    uint32_t trLevel::*declaredSize;
};

namespace {

// The bytes of a tile block that can be read: what the level declares, but
// never more than its array holds.
size_t UsableBytes(const OwnedBytes& block, uint32_t declaredSize) {
    // An unallocated block counts as zero bytes, so no tile is read from it.
    if (!block.allocated()) {
        return 0;
    }
    return std::min<size_t>(declaredSize, block.byteCount());
}

}  // namespace

trTextura::trTextura(const trLevel* level) : level(level) {
    if (level) {
        // The shift divides by 262,144, so a trailing partial page is not counted; with no level
        // the count keeps its initial value.
        pageCount = static_cast<int32_t>(level->textiles32Size >> 18);
    }
}

int trTextura::CreatePages32(dxDevice8* device) {
    static constexpr PageSet kSet{D3DFMT_A8R8G8B8, kPageBytes32, &trLevel::textiles32, &trLevel::textiles32Size};
    const int result = CreatePages(device, kSet, pages32);
    if (result == 0) {
        is32Bit = true;
    }
    return result;
}

int trTextura::CreatePages16(dxDevice8* device) {
    static constexpr PageSet kSet{D3DFMT_A1R5G5B5, kPageBytes16, &trLevel::textiles16, &trLevel::textiles16Size};
    const int result = CreatePages(device, kSet, pages16);
    if (result == 0) {
        is32Bit = false;
    }
    return result;
}

int trTextura::CreatePages(dxDevice8* device, const PageSet& set, std::vector<Page>& pages) {
    if (device == nullptr) {
        // A missing device leaves the existing pages and is32Bit untouched.
        return E_FAIL;
    }
    std::vector<Page> created(static_cast<size_t>(pageCount));
    const OwnedBytes* block = level ? &(level->*set.block) : nullptr;
    const size_t usable = block ? UsableBytes(*block, level->*set.declaredSize) : 0;
    const size_t fullTiles = usable / set.pageBytes;
    // Only whole tiles that are both declared and held are uploaded. For example, 5 pages with
    // bytes for 3 full tiles gives 3 textures, and slots 3 and 4 stay default Page values.
    const size_t filled = std::min(created.size(), fullTiles);
    for (size_t i = 0; i < filled; ++i) {
        const uint8_t* tile = block->bytes() + i * set.pageBytes;
        created[i].reset(device->CreateTexture(kPageSide, kPageSide, set.format, tile));
    }
    // The old pages are replaced only once all textures have been created.
    pages = std::move(created);
    return 0;
}

IDirect3DTexture8* trTextura::PageAt(const std::vector<Page>& pages, int32_t page) {
    // Negative or past-the-end indices give nullptr instead of touching the vector.
    if (page < 0 || static_cast<size_t>(page) >= pages.size()) {
        return nullptr;
    }
    return pages[static_cast<size_t>(page)].get();
}

IDirect3DTexture8* trTextura::GetPage32(int32_t page) const { return PageAt(pages32, page); }

IDirect3DTexture8* trTextura::GetPage16(int32_t page) const { return PageAt(pages16, page); }
