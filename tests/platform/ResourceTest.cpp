// Textures and vertex buffers: their sizes, locks and refusals.
#include "tests/platform/SoftD3DTestSupport.h"

#include <algorithm>
#include <memory>

#include "platform/d3d8/SharedTexels.h"
#include "platform/d3d8/SharedVertexBuffers.h"
#include "platform/d3d8/SoftTexture.h"
#include "platform/d3d8/SoftVertexBuffer.h"

namespace softd3d::testing {
namespace {

using ResourceTest = DeviceTest;

struct TextureCase {
    const char* name;
    UINT width, height, mipLevels;
    D3DFORMAT format;
    HRESULT expected;
    DWORD expectedLevels;
    INT expectedPitch;
};

// Each row creates a texture and checks the level count, the level 0 description and pitch, the
// bounds of GetLevelDesc, and that every level can be locked and written. For example, 64 x 16
// with mipLevels 0 follows the longer side, 64, 32, 16, 8, 4, 2, 1, giving 7 levels, and its pitch
// is 64 * 4 = 256 bytes.
TEST_F(ResourceTest, D3DXCreateTextureMakesMipChainsAndRefusesBadRequests) {
    const TextureCase cases[] = {
        {"texture page, full chain", 256, 256, 0, D3DFMT_A8R8G8B8, D3D_OK, 9, 1024},
        {"16-bit texture page", 256, 256, 0, D3DFMT_R5G6B5, D3D_OK, 9, 512},
        {"X8R8G8B8", 8, 8, 0, D3DFMT_X8R8G8B8, D3D_OK, 4, 32},
        {"oblong, chain follows the longer side", 64, 16, 0, D3DFMT_A8R8G8B8, D3D_OK, 7, 256},
        {"three levels asked", 256, 256, 3, D3DFMT_A8R8G8B8, D3D_OK, 3, 1024},
        {"more levels than the chain has", 4, 4, 20, D3DFMT_A8R8G8B8, D3D_OK, 3, 16},
        {"one texel", 1, 1, 0, D3DFMT_R5G6B5, D3D_OK, 1, 2},
        {"no width", 0, 16, 0, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL, 0, 0},
        {"too wide", 8192, 16, 0, D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL, 0, 0},
        {"depth format", 16, 16, 0, D3DFMT_D16, D3DERR_INVALIDCALL, 0, 0},
    };
    for (const TextureCase& c : cases) {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device.Get(), c.width, c.height, c.mipLevels, 0, c.format, D3DPOOL_MANAGED,
                                    &texture),
                  c.expected)
            << c.name;
        // A refused request must leave the out pointer null, and the checks below only make sense
        // for a created texture.
        if (FAILED(c.expected)) {
            EXPECT_EQ(texture, nullptr) << c.name;
            continue;
        }
        // Adopt takes the reference the create call handed back, so the texture goes away with
        // held at the end of each pass.
        RefPtr<IDirect3DTexture8> held = RefPtr<IDirect3DTexture8>::Adopt(texture);
        EXPECT_EQ(texture->GetLevelCount(), c.expectedLevels) << c.name;
        D3DSURFACE_DESC top{};
        ASSERT_EQ(texture->GetLevelDesc(0, &top), D3D_OK);
        EXPECT_EQ(top.Format, c.format);
        EXPECT_EQ(top.Width, c.width);
        EXPECT_EQ(top.Height, c.height);
        D3DSURFACE_DESC last{};
        // The last level is expectedLevels - 1. It must be 1 x 1 only for a full chain: with 3
        // levels asked of 256 x 256, the last level is 64 x 64.
        ASSERT_EQ(texture->GetLevelDesc(c.expectedLevels - 1, &last), D3D_OK);
        if (c.mipLevels == 0) {
            EXPECT_EQ(last.Width, 1u) << c.name;
            EXPECT_EQ(last.Height, 1u) << c.name;
        }
        // One index past the last level is refused, so the chain length is exact rather than a
        // minimum.
        EXPECT_EQ(texture->GetLevelDesc(c.expectedLevels, &last), D3DERR_INVALIDCALL) << c.name;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, c.expectedPitch) << c.name;
        // The whole level is writable (the sanitizer build checks the bounds).
        std::memset(locked.pBits, 0xAB, static_cast<size_t>(locked.Pitch) * c.height);
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        // Smaller levels, first locked after level 0 was filled: zero and writable.
        for (UINT level = 1; level < c.expectedLevels; ++level) {
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK) << c.name << " level " << level;
            // Each level is sized by its own pitch and height, not by level 0's.
            const size_t bytes = static_cast<size_t>(locked.Pitch) * desc.Height;
            const std::vector<uint8_t> zero(bytes, 0);
            EXPECT_EQ(std::memcmp(locked.pBits, zero.data(), bytes), 0) << c.name << " level " << level;
            std::memset(locked.pBits, 0xCD, bytes);
            EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
        }
    }
}

// RefuseTextureFormat makes one format fail with D3DERR_NOTAVAILABLE instead of
// D3DERR_INVALIDCALL, while another format still creates. That texture is not adopted, so it is
// released by hand.
TEST_F(ResourceTest, RefusedTextureFormatCannotBeCreated) {
    RefuseTextureFormat(D3DFMT_A8R8G8B8);
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3DXCreateTexture(device.Get(), 16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
    ASSERT_EQ(D3DXCreateTexture(device.Get(), 16, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    texture->Release();
}

// 8 x 4 A8R8G8B8 texels give a pitch of 8 * 4 = 32 bytes, which the rectangle offsets below are
// measured in.
TEST_F(ResourceTest, TextureLocksAreCheckedAndRectanglesOffsetTheBits) {
    RefPtr<IDirect3DTexture8> texture = MakeTexture(device.Get(), 8, 4, std::vector<uint32_t>(32, 0));
    D3DLOCKED_RECT whole{}, part{}, other{};
    ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
    // A level takes one lock at a time, and unlocking needs a lock held. The whole-level pointer
    // kept in whole is used as the base below.
    EXPECT_EQ(texture->LockRect(0, &other, nullptr, 0), D3DERR_INVALIDCALL) << "level 0 is already locked";
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "level 0 is not locked";

    // A RECT is {left, top, right, bottom}. The pointer moves top * pitch + left * 4 = 1 * 32 + 2
    // * 4 = 40 bytes, while the pitch stays the whole row's 32.
    const RECT inside = {2, 1, 5, 3};
    ASSERT_EQ(texture->LockRect(0, &part, &inside, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 1 * 32 + 2 * 4);
    EXPECT_EQ(part.Pitch, 32);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    // Refused rectangles: right 9 past width 8, bottom 5 past height 4, negative left, zero width
    // (3 to 3), and left 4 after right 2.
    const RECT badRects[] = {{0, 0, 9, 4}, {0, 0, 8, 5}, {-1, 0, 2, 2}, {3, 1, 3, 2}, {4, 2, 2, 1}};
    for (const RECT& rect : badRects) {
        EXPECT_EQ(texture->LockRect(0, &other, &rect, 0), D3DERR_INVALIDCALL)
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
    // The chain is 8 x 4, 4 x 2, 2 x 1, 1 x 1, so index 4 is past the end. Level 3 is one A8R8G8B8
    // texel, so its pitch is 4.
    EXPECT_EQ(texture->LockRect(4, &other, nullptr, 0), D3DERR_INVALIDCALL) << "8 x 4 has 4 levels";
    EXPECT_EQ(texture->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(3, &other, nullptr, 0), D3D_OK);
    EXPECT_EQ(other.Pitch, 4) << "the last level is 1 x 1";
    EXPECT_EQ(texture->UnlockRect(3), D3D_OK);
}

// One Lock call on a 100-byte buffer: offset and size as passed, the HRESULT it must give, and for
// successes where the handed-out pointer lies relative to a whole-buffer lock.
struct LockCase {
    const char* name;
    UINT offset, size;
    HRESULT expected;
    UINT expectedStart;  // offset of the pointer handed out
};

TEST_F(ResourceTest, VertexBufferLocksOnlyRangesInsideTheBuffer) {
    constexpr UINT kLength = 100;
    // Size 0 means up to the end, and the offset must be strictly below the length. In the
    // wrapping case, 50 + 0xFFFFFFF0 overflows 32 bits to 34, which would look in range, so the
    // range check must not rely on a 32-bit sum.
    const LockCase cases[] = {
        {"0, 0 locks the whole buffer", 0, 0, D3D_OK, 0},
        {"exact length", 0, kLength, D3D_OK, 0},
        {"size 0 from an offset locks to the end", 40, 0, D3D_OK, 40},
        {"last byte", 99, 1, D3D_OK, 99},
        {"one byte too many", 0, kLength + 1, D3DERR_INVALIDCALL, 0},
        {"past the end", 60, 41, D3DERR_INVALIDCALL, 0},
        {"offset at the end", kLength, 0, D3DERR_INVALIDCALL, 0},
        {"offset beyond the end", kLength + 1, 1, D3DERR_INVALIDCALL, 0},
        {"size that wraps around", 50, 0xFFFFFFF0u, D3DERR_INVALIDCALL, 0},
    };
    IDirect3DVertexBuffer8* created = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(kLength, 0, kTexturedFvf, D3DPOOL_DEFAULT, &created), D3D_OK);
    RefPtr<IDirect3DVertexBuffer8> buffer = RefPtr<IDirect3DVertexBuffer8>::Adopt(created);
    // start comes from a whole-buffer lock and is the base each case's pointer is compared with.
    BYTE* start = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &start, 0), D3D_OK);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    for (const LockCase& c : cases) {
        BYTE* data = nullptr;
        ASSERT_EQ(buffer->Lock(c.offset, c.size, &data, 0), c.expected) << c.name;
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(data - start, static_cast<ptrdiff_t>(c.expectedStart)) << c.name;
            // Writing from the pointer to the buffer's end, for example 60 bytes for offset 40,
            // shows the rest of the buffer is reachable even when the lock asked for less.
            std::memset(data, 0x5A, kLength - c.expectedStart);  // bounds checked by the sanitizer build
            EXPECT_EQ(buffer->Unlock(), D3D_OK);
        }
    }
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL) << "nothing is locked";
    EXPECT_EQ(buffer->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(ResourceTest, VertexBufferCreationRefusesEmptyAndOversizedBuffers) {
    // Refused lengths: empty, one byte over 64 MiB (67108864 + 1), and the largest UINT.
    for (UINT length : {0u, (64u << 20) + 1, 0xFFFFFFFFu}) {
        IDirect3DVertexBuffer8* buffer = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(length, 0, kTexturedFvf, D3DPOOL_DEFAULT, &buffer), D3DERR_INVALIDCALL)
            << length;
        EXPECT_EQ(buffer, nullptr);
    }
}

// The buffer reads the shared bytes in place until its first lock. The lock hands out a private
// copy, and from then on Data() is that copy and SharesBytes() is false. The allocation is 8 bytes
// longer than the buffer to show the given length, not the allocation, sets Length().
TEST_F(ResourceTest, VertexBufferOverSharedBytesReadsThemUntilItsFirstLock) {
    constexpr UINT kLength = 40;
    auto bytes = std::make_shared<BYTE[]>(kLength + 8);
    std::fill(bytes.get(), bytes.get() + kLength + 8, BYTE{0x11});
    auto* sharing = dynamic_cast<ISharedVertexBuffers*>(device.Get());
    ASSERT_NE(sharing, nullptr);
    IDirect3DVertexBuffer8* created = nullptr;
    ASSERT_EQ(sharing->CreateVertexBufferOver(bytes, kLength, kTexturedFvf, &created), D3D_OK);
    RefPtr<IDirect3DVertexBuffer8> buffer = RefPtr<IDirect3DVertexBuffer8>::Adopt(created);
    const auto* ours = dynamic_cast<const VertexBuffer*>(buffer.Get());
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->Data(), bytes.get()) << "read where they are, not copied";
    EXPECT_EQ(ours->Length(), kLength);

    // Writing through a lock changes the buffer's own copy, never the bytes.
    BYTE* locked = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &locked, 0), D3D_OK);
    EXPECT_NE(locked, bytes.get());
    // The private copy starts with the shared contents: its last byte is still 0x11.
    EXPECT_EQ(locked[kLength - 1], 0x11);
    std::fill(locked, locked + kLength, BYTE{0x22});
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(ours->Data()[kLength - 1], 0x22);
    EXPECT_FALSE(ours->SharesBytes());

    // The bytes stay alive as long as the buffer shares them.
    std::weak_ptr<BYTE[]> watch = bytes;
    // After the move, the new buffer holds the only reference to the bytes. Their expiry on its
    // Release also shows the first buffer, already copied by its lock, holds none.
    ASSERT_EQ(sharing->CreateVertexBufferOver(std::move(bytes), kLength, kTexturedFvf, &created), D3D_OK);
    EXPECT_FALSE(watch.expired());
    created->Release();
    EXPECT_TRUE(watch.expired());
}

// Sharing refuses what creation refuses: no bytes, zero length, and more than 64 MiB.
TEST_F(ResourceTest, VertexBufferOverSharedBytesIsRefusedAsCreationIs) {
    auto* sharing = dynamic_cast<ISharedVertexBuffers*>(device.Get());
    ASSERT_NE(sharing, nullptr);
    auto bytes = std::make_shared<BYTE[]>(16);
    const struct {
        std::shared_ptr<const BYTE[]> bytes;
        UINT length;
    } cases[] = {{nullptr, 16}, {bytes, 0}, {bytes, (64u << 20) + 1}};
    for (const auto& c : cases) {
        IDirect3DVertexBuffer8* buffer = nullptr;
        EXPECT_EQ(sharing->CreateVertexBufferOver(c.bytes, c.length, kTexturedFvf, &buffer), D3DERR_INVALIDCALL)
            << c.length;
        EXPECT_EQ(buffer, nullptr);
    }
}

// 4 x 4 A8R8G8B8 needs 64 bytes. Once the local pointer is reset, only the texture keeps them
// alive, until the first lock of level 0 copies them and lets them go.
TEST_F(ResourceTest, TextureSharingTexelsReadsThemUntilLevelZeroIsLocked) {
    constexpr UINT kSide = 4;
    auto bytes = std::make_shared<BYTE[]>(kSide * kSide * 4);
    std::fill(bytes.get(), bytes.get() + kSide * kSide * 4, BYTE{0x11});
    IDirect3DTexture8* created = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device.Get(), kSide, kSide, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &created), D3D_OK);
    RefPtr<IDirect3DTexture8> texture = RefPtr<IDirect3DTexture8>::Adopt(created);
    auto* sharing = dynamic_cast<ISharedTexels*>(texture.Get());
    ASSERT_NE(sharing, nullptr);
    std::weak_ptr<BYTE[]> watch = bytes;
    ASSERT_EQ(sharing->ShareTopLevel(bytes), D3D_OK);
    const auto* ours = dynamic_cast<const Texture*>(texture.Get());
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(static_cast<const void*>(ours->View().texels), bytes.get()) << "read where they are, not copied";
    bytes.reset();
    EXPECT_FALSE(watch.expired()) << "kept alive by the texture";

    // Writing through a lock changes the texture's own copy, never the bytes.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_TRUE(watch.expired()) << "let go once copied";
    auto* texels = static_cast<BYTE*>(locked.pBits);
    EXPECT_EQ(texels[kSide * kSide * 4 - 1], 0x11);
    texels[0] = 0x22;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // Byte 0 of the copy is the low byte of the first texel as read, so 0x11111111 with 0x22
    // written there reads as 0x11111122.
    EXPECT_EQ(ours->View().texels[0], 0x11111122u);
}

// Each refusal must leave View().texels where it was. The cases are a 16-bit format, null texels,
// texels not on a 4-byte boundary, and level 0 already locked.
TEST_F(ResourceTest, TextureSharingTexelsIsRefusedWhereTheyCannotBeReadInPlace) {
    auto bytes = std::make_shared<BYTE[]>(64);
    struct Case {
        const char* name;
        D3DFORMAT format;
        std::shared_ptr<const BYTE[]> texels;
        bool locked;
    };
    const Case cases[] = {
        {"16-bit format", D3DFMT_R5G6B5, bytes, false},
        {"no texels", D3DFMT_A8R8G8B8, nullptr, false},
        {"texels off a 4-byte boundary", D3DFMT_A8R8G8B8, std::shared_ptr<const BYTE[]>(bytes, bytes.get() + 1), false},
        {"level 0 locked", D3DFMT_A8R8G8B8, bytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture8* created = nullptr;
        // A 2 x 2 single-level texture needs 16 bytes at 4 bytes a texel, well inside the 64
        // allocated.
        ASSERT_EQ(D3DXCreateTexture(device.Get(), 2, 2, 1, 0, c.format, D3DPOOL_MANAGED, &created), D3D_OK);
        RefPtr<IDirect3DTexture8> texture = RefPtr<IDirect3DTexture8>::Adopt(created);
        D3DLOCKED_RECT locked{};
        if (c.locked) {
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        }
        const TextureView before = dynamic_cast<const Texture*>(texture.Get())->View();
        EXPECT_EQ(dynamic_cast<ISharedTexels*>(texture.Get())->ShareTopLevel(c.texels), D3DERR_INVALIDCALL);
        EXPECT_EQ(dynamic_cast<const Texture*>(texture.Get())->View().texels, before.texels) << "nothing changed";
    }
}

}  // namespace
}  // namespace softd3d::testing
