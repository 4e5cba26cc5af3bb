// The texture pages of a loaded level: one 256 x 256 Direct3D texture per
// tile, made from the level's 32-bit or 16-bit tile block. A level-file
// structure kept here, beside the mesh list's buffers, because it makes
// device objects; the tiles themselves are plain data (level/TexturePages.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "level/TexturePages.h"
#include "platform/d3d8/d3d8.h"
#include "render/ComPtr.h"

class dxDevice8;
struct trLevel;

class trTextura {
public:
    // The tile sizes of level/TexturePages.h.
    static constexpr int32_t kPageSide = ::kPageSide;
    static constexpr uint32_t kPageBytes32 = ::kPageBytes32;
    static constexpr uint32_t kPageBytes16 = ::kPageBytes16;

    // Counts the pages from the level's textiles32Size (whole tiles only).
    // Creates nothing; the level must outlive the page creation.
    explicit trTextura(const trLevel* level);
    trTextura(const trTextura&) = delete;
    trTextura& operator=(const trTextura&) = delete;

    // Create the page set of one depth: D3DFMT_A8R8G8B8 from textiles32, or
    // D3DFMT_A1R5G5B5 from textiles16 (the 16-bit tiles of real levels are
    // 1-5-5-5 pixels). The 32-bit pages of a device that can share texels
    // read the level's tiles in place and keep its tile block alive, however
    // long the level lives, instead of holding a copy. Return E_FAIL, changing nothing, without
    // a device; otherwise 0. A page whose tile is not wholly inside its block,
    // or whose texture cannot be made, stays null. Calling one again replaces
    // (and releases) the pages it made before.
    int CreatePages32(dxDevice8* device);
    int CreatePages16(dxDevice8* device);

    // The page with that number, or null: no such page, set not created, or
    // the page could not be made. The pointer carries no reference of its
    // own; it is valid while this trTextura lives.
    IDirect3DTexture8* GetPage32(int32_t page) const;
    IDirect3DTexture8* GetPage16(int32_t page) const;

    // True after CreatePages32, false after CreatePages16 (and before either).
    bool Is32Bit() const { return is32Bit; }
    int32_t GetPageCount() const { return pageCount; }

private:
    using Page = ComPtr<IDirect3DTexture8>;
    // makePage(i) is page i's texture with its one reference, or null.
    int CreatePages(dxDevice8* device, std::vector<Page>& pages,
                    const std::function<IDirect3DTexture8*(int32_t)>& makePage);
    static IDirect3DTexture8* PageAt(const std::vector<Page>& pages, int32_t page);

    // Each page holds the one reference; destroying the set releases them.
    std::vector<Page> pages32;
    std::vector<Page> pages16;
    int32_t pageCount = 0;
    const trLevel* level = nullptr;
    bool is32Bit = false;
};
