#include "geometry/trTextura.h"

#include "level/trLevel.h"
#include "render/dxDevice8.h"

trTextura::trTextura(const trLevel* level) : level(level) {
    if (level) {
        pageCount = PageCount(*level);
    }
}

int trTextura::CreatePages32(dxDevice8* device) {
    const int result = CreatePages(device, D3DFMT_A8R8G8B8, Tile32, pages32);
    if (result == 0) {
        is32Bit = true;
    }
    return result;
}

int trTextura::CreatePages16(dxDevice8* device) {
    const int result = CreatePages(device, D3DFMT_A1R5G5B5, Tile16, pages16);
    if (result == 0) {
        is32Bit = false;
    }
    return result;
}

// A page whose tile the level does not hold whole stays null.
int trTextura::CreatePages(dxDevice8* device, D3DFORMAT format, TileOf tile, std::vector<Page>& pages) {
    if (device == nullptr) {
        return E_FAIL;
    }
    std::vector<Page> created(static_cast<size_t>(pageCount));
    for (int32_t i = 0; level != nullptr && i < pageCount; ++i) {
        if (const uint8_t* bytes = tile(*level, i)) {
            created[static_cast<size_t>(i)].reset(device->CreateTexture(kPageSide, kPageSide, format, bytes));
        }
    }
    pages = std::move(created);
    return 0;
}

IDirect3DTexture8* trTextura::PageAt(const std::vector<Page>& pages, int32_t page) {
    if (page < 0 || static_cast<size_t>(page) >= pages.size()) {
        return nullptr;
    }
    return pages[static_cast<size_t>(page)].get();
}

IDirect3DTexture8* trTextura::GetPage32(int32_t page) const { return PageAt(pages32, page); }

IDirect3DTexture8* trTextura::GetPage16(int32_t page) const { return PageAt(pages16, page); }
