/*
 * Creates and validates textures, keeps their mip levels in system memory and gives the rasteriser
 * a 32-bit view of level 0. Create checks the size, format and level count, and the constructor
 * sizes every level. Only level 0 gets zeroed memory at once; each smaller level gets its memory
 * on its first LockRect. Before level 0 changes, LockRect and ShareTopLevel tell the reader slot's
 * reader to finish. For 16-bit formats, the constructor and each UnlockRect of level 0 rebuild an
 * A8R8G8B8 copy, and View points at that copy. When level 0 reads a caller's shared texels,
 * locking it first copies them into its own words.
 */
#include "platform/d3d8/SoftTexture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace softd3d {

// A result of 0 is what makes Create refuse a format and TextureFormatAvailable report it missing.
// D3DFMT_D16 and D3DFMT_UNKNOWN both give 0.
UINT TextureBytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
        return 2;
    default:
        return 0;
    }
}

// Counts how many times the longer side halves before reaching 1. For a 300 x 40 texture the side
// goes 300, 150, 75, 37, 18, 9, 4, 2, which adds 8 to the starting 1, so 9 levels.
UINT FullMipChainLength(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2) {
        ++levels;
    }
    return levels;
}

HRESULT Texture::Create(UINT width, UINT height, UINT levels, D3DFORMAT format, IDirect3DTexture8** texture) {
    if (texture == nullptr || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        TextureBytesPerPixel(format) == 0) {
        return D3DERR_INVALIDCALL;
    }
    const UINT fullChain = FullMipChainLength(width, height);
    // A count of 0 passes this check and is later replaced by the full chain.
    if (levels > fullChain) {
        return D3DERR_INVALIDCALL;
    }
    // If new or the constructor throws, the assignment never happens and *texture is left
    // untouched. On success the caller receives the object's one starting reference.
    try {
        *texture = new Texture(width, height, levels == 0 ? fullChain : levels, format);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

Texture::Texture(UINT width, UINT height, UINT levelCount, D3DFORMAT format_)
    : format(format_), bytesPerPixel(TextureBytesPerPixel(format_)), levels(levelCount) {
    // Each level is half the one above, but never below 1. With 4 levels, 8 x 2 gives 8 x 2, 4 x
    // 1, 2 x 1 and 1 x 1.
    for (Level& level : levels) {
        level.width = width;
        level.height = height;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    // Level 0 is what the rasteriser samples; the smaller levels get their
    // (zeroed) memory when first locked, so a chain nobody fills costs none.
    levels.front().Allocate(bytesPerPixel);
    // Widens the zeroed level 0 at once, so View has texels for a 16-bit texture even before its
    // first unlock.
    if (bytesPerPixel != 4) {
        RefreshSampleCopy();
    }
}

DWORD Texture::GetLevelCount() { return static_cast<DWORD>(levels.size()); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level >= levels.size() || desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{format, levels[level].width, levels[level].height};
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT levelIndex, D3DLOCKED_RECT* locked, const RECT* rect, DWORD /*flags*/) {
    // A level that is already locked is refused, so each lock must be matched by one UnlockRect.
    if (levelIndex >= levels.size() || locked == nullptr || levels[levelIndex].locked) {
        return D3DERR_INVALIDCALL;
    }
    // The rasteriser only samples level 0, so locks on smaller levels leave the reader running.
    if (levelIndex == 0) {
        StopReader();
    }
    Level& level = levels[levelIndex];
    try {
        // Copies the shared texels into words, so that writes through pBits never reach the
        // caller's bytes. Allocate then finds words full and does nothing.
        if (level.shared) {
            TakeOwnTopLevel();
        }
        level.Allocate(bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    LONG left = 0;
    LONG top = 0;
    // Right and bottom are one past the last pixel. On a 4 x 4 level, {1, 2, 3, 4} is accepted and
    // pBits lands 2 rows and 1 pixel in.
    if (rect != nullptr) {
        const bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right &&
                            rect->top < rect->bottom && static_cast<UINT>(rect->right) <= level.width &&
                            static_cast<UINT>(rect->bottom) <= level.height;
        if (!inside) {
            return D3DERR_INVALIDCALL;
        }
        left = rect->left;
        top = rect->top;
    }
    // Rows are packed with no padding between them. For a 3-pixel-wide R5G6B5 level the pitch is
    // 6, and only the end of the block is padded up to whole words.
    const size_t pitch = size_t{level.width} * bytesPerPixel;
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = level.Bytes() + size_t(top) * pitch + size_t(left) * bytesPerPixel;
    level.locked = true;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT levelIndex) {
    if (levelIndex >= levels.size() || !levels[levelIndex].locked) {
        return D3DERR_INVALIDCALL;
    }
    levels[levelIndex].locked = false;
    // The whole level 0 is widened again, whatever rect was locked.
    if (levelIndex == 0 && bytesPerPixel != 4) {
        RefreshSampleCopy();
    }
    return D3D_OK;
}

HRESULT Texture::ShareTopLevel(std::shared_ptr<const BYTE[]> bytes) {
    Level& top = levels.front();
    // Only 32-bit formats can share, because View reads the bytes in place as uint32_t, which is
    // why they must also be 4-byte aligned. View and TakeOwnTopLevel read width x height texels
    // from these bytes.
    if (bytesPerPixel != 4 || bytes == nullptr || reinterpret_cast<uintptr_t>(bytes.get()) % 4 != 0 || top.locked) {
        return D3DERR_INVALIDCALL;
    }
    StopReader();
    top.shared = std::move(bytes);
    // Swapping with an empty vector releases the memory of words, which clear would keep.
    std::vector<uint32_t>().swap(top.words);
    return D3D_OK;
}

void Texture::TakeOwnTopLevel() {
    Level& top = levels.front();
    const auto* texels = reinterpret_cast<const uint32_t*>(top.shared.get());
    top.words.assign(texels, texels + std::size_t{top.width} * top.height);
    top.shared.reset();
}

TextureView Texture::View() const {
    const Level& top = levels.front();
    // A 16-bit texture never shares its texels, so its level 0 always lives in words.
    const uint32_t* ownTexels = top.shared ? reinterpret_cast<const uint32_t*>(top.shared.get()) : top.words.data();
    const uint32_t* texels = bytesPerPixel == 4 ? ownTexels : sampleCopy.data();
    const bool hasAlpha = format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5;
    return TextureView{texels, static_cast<int>(top.width), static_cast<int>(top.height), hasAlpha};
}

// 16-bit pixels widened to A8R8G8B8, 5- and 6-bit channels with their top
// bits repeated into the low ones so that full intensity stays full.
static uint32_t Widen5(uint32_t channel) { return channel << 3 | channel >> 2; }
// Widen5(31) gives 248 | 7 = 255, Widen5(16) gives 128 | 4 = 132, and Widen6(63) gives 252 | 3 =
// 255.
static uint32_t Widen6(uint32_t channel) { return channel << 2 | channel >> 4; }

static uint32_t WidenR5G6B5(uint16_t pixel) {
    // Red sits in bits 11-15, green in 5-10 and blue in 0-4, and alpha is set to full. For
    // example, 0xF800 becomes 0xFFFF0000.
    return 0xFF000000u | Widen5((pixel >> 11) & 0x1F) << 16 | Widen6((pixel >> 5) & 0x3F) << 8 |
           Widen5(pixel & 0x1F);
}

// The alpha bit becomes alpha 0 or 255; only the alpha test reads it.
static uint32_t WidenA1R5G5B5(uint16_t pixel) {
    const uint32_t alpha = (pixel & 0x8000) != 0 ? 0xFF000000u : 0u;
    return alpha | Widen5((pixel >> 10) & 0x1F) << 16 | Widen5((pixel >> 5) & 0x1F) << 8 | Widen5(pixel & 0x1F);
}

void Texture::RefreshSampleCopy() {
    Level& top = levels.front();
    const size_t count = size_t{top.width} * top.height;
    sampleCopy.resize(count);
    const BYTE* bytes = top.Bytes();
    uint32_t (*widen)(uint16_t) = format == D3DFMT_A1R5G5B5 ? WidenA1R5G5B5 : WidenR5G6B5;
    for (size_t i = 0; i < count; ++i) {
        uint16_t pixel = 0;
        // memcpy reads each 16-bit pixel out of the uint32_t words without a misaligned or
        // type-punned load.
        std::memcpy(&pixel, bytes + i * 2, sizeof pixel);
        sampleCopy[i] = widen(pixel);
    }
}

}  // namespace softd3d
