/*
 * Makes and holds the Direct3D texture pages of a level, one per tile. The constructor only counts
 * the pages; CreatePages32 or CreatePages16 then fills one set through CreatePages with a
 * depth-specific maker, and GetPage32 or GetPage16 looks pages up by number. Each set owns its
 * textures through ComPtr, and the level must outlive the page creation.
 */
#include "geometry/trTextura.h"

#include "level/trLevel.h"
#include "render/dxDevice8.h"

trTextura::trTextura(const trLevel* level) : level(level) {
    // Without a level the count stays 0, so every later set is empty.
    if (level) {
        pageCount = PageCount(*level);
    }
}

// The 32-bit pages read the level's tiles in place where the device can.
int trTextura::CreatePages32(dxDevice8* device) {
    const int result = CreatePages(device, pages32, [this, device](int32_t page) -> IDirect3DTexture8* {
        std::shared_ptr<const uint8_t[]> tile = SharedTile32(*level, page);
        // A tile SharedTile32 cannot supply gives a null page; the shared tile is moved into the
        // texture so that the texture can keep it alive.
        return tile ? device->CreateTexture(kPageSide, kPageSide, D3DFMT_A8R8G8B8, std::move(tile)) : nullptr;
    });
    // The depth flag changes only when the set was made, so a failed call keeps the flag of the
    // earlier set.
    if (result == 0) {
        is32Bit = true;
    }
    return result;
}

int trTextura::CreatePages16(dxDevice8* device) {
    const int result = CreatePages(device, pages16, [this, device](int32_t page) -> IDirect3DTexture8* {
        const uint8_t* tile = Tile16(*level, page);
        return tile ? device->CreateTexture(kPageSide, kPageSide, D3DFMT_A1R5G5B5, tile) : nullptr;
    });
    if (result == 0) {
        is32Bit = false;
    }
    return result;
}

// A page whose tile the level does not hold whole stays null.
int trTextura::CreatePages(dxDevice8* device, std::vector<Page>& pages,
                           const std::function<IDirect3DTexture8*(int32_t)>& makePage) {
    if (device == nullptr) {
        return E_FAIL;
    }
    // The new set is filled apart and then moved into place, which releases the textures of the
    // earlier set of that depth.
    std::vector<Page> created(static_cast<size_t>(pageCount));
    for (int32_t i = 0; level != nullptr && i < pageCount; ++i) {
        created[static_cast<size_t>(i)].reset(makePage(i));
    }
    pages = std::move(created);
    return 0;
}

IDirect3DTexture8* trTextura::PageAt(const std::vector<Page>& pages, int32_t page) {
    // Negative numbers and numbers past the set's size, including every number on a set never
    // created, give null.
    if (page < 0 || static_cast<size_t>(page) >= pages.size()) {
        return nullptr;
    }
    return pages[static_cast<size_t>(page)].get();
}

IDirect3DTexture8* trTextura::GetPage32(int32_t page) const { return PageAt(pages32, page); }

IDirect3DTexture8* trTextura::GetPage16(int32_t page) const { return PageAt(pages16, page); }
