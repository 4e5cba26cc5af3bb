/*
 * Tests how trTextura turns a level's tile blocks into 256 x 256 texture pages on a software
 * device. The page count is taken from the 32-bit block's size in whole tiles. CreatePages32 or
 * CreatePages16 then makes one page per tile that is really present, and GetPage32 or GetPage16
 * hands them out by number. Each test fills a block with position-dependent bytes, creates pages,
 * then locks each page and compares it row by row with its source tile. Short blocks, refused
 * textures, bad page numbers, release counts and the lifetime of 32-bit pages against the level's
 * block are each checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/trTextura.h"
#include "level/trLevel.h"
#include "platform/d3d8/SoftTexture.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"
#include "tests/level/LevelTestSupport.h"
#include "tests/support/SoftwareDevice.h"

namespace {

constexpr uint32_t kTile32 = trTextura::kPageBytes32;
constexpr uint32_t kTile16 = trTextura::kPageBytes16;

// Fills a tile block whose every byte tells its tile and position apart.
void FillTiles(OwnedBytes& block, size_t bytes) {
    block.Allocate(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // The byte i * 7 alone repeats every 256 bytes, so the shifted terms mix in higher bits of
        // the position; a page built from the wrong tile or a shifted row then fails memcmp
        // instead of matching by chance.
        block.bytes()[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9) ^ (i >> 17));
    }
}

// Whether level 0 of the page holds exactly the 256 x 256 tile that starts
// at tile, bytesPerPixel bytes a pixel.
bool PageHoldsTile(IDirect3DTexture8* page, const uint8_t* tile, size_t bytesPerPixel) {
    D3DLOCKED_RECT locked{};
    // A null page or a failed lock counts as a mismatch, so EXPECT_TRUE on a missing page fails
    // cleanly rather than crashing.
    if (page == nullptr || FAILED(page->LockRect(0, &locked, nullptr, 0))) {
        return false;
    }
    const size_t rowBytes = 256 * bytesPerPixel;
    bool same = true;
    for (size_t row = 0; row < 256 && same; ++row) {
        // Page rows are stepped by locked.Pitch, which may exceed the 256-pixel row, while source
        // rows are packed at rowBytes.
        const auto* pageRow = static_cast<const uint8_t*>(locked.pBits) + row * static_cast<size_t>(locked.Pitch);
        // The loop stops at the first differing row; the unlock below runs either way.
        same = std::memcmp(pageRow, tile + row * rowBytes, rowBytes) == 0;
    }
    page->UnlockRect(0);
    return same;
}

struct PageCountCase {
    uint32_t textiles32Size;
    int32_t pages;
};

TEST(TexturePages, PageCountTakesWholeTilesOfTheThirtyTwoBitBlock) {
    // Partial tiles are dropped: kTile32 - 1 gives 0 and 3 * kTile32 + 5 gives 3. The largest
    // size, 4294967295, divided by 262144 (256 x 256 pixels of 4 bytes) and rounded down gives
    // 16383.
    const PageCountCase cases[] = {
        {0, 0}, {kTile32 - 1, 0}, {kTile32, 1}, {3 * kTile32 + 5, 3}, {std::numeric_limits<uint32_t>::max(), 16383},
    };
    for (const auto& c : cases) {
        trLevel level{};
        level.textiles32Size = c.textiles32Size;
        EXPECT_EQ(trTextura(&level).GetPageCount(), c.pages) << c.textiles32Size;
    }
    // A null level gives zero pages rather than failing.
    EXPECT_EQ(trTextura(nullptr).GetPageCount(), 0);
}

TEST(TexturePages, ThirtyTwoBitPagesAreTheTilesInOrder) {
    SoftwareDevice gpu;
    // Below one tile no page is made, so the check loop runs zero times and only the null checks
    // apply.
    for (uint32_t size : {kTile32 - 1, kTile32, 3 * kTile32 + 5}) {
        SCOPED_TRACE(size);
        trLevel level{};
        level.textiles32Size = size;
        FillTiles(level.textiles32, size);
        trTextura textures(&level);
        ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
        EXPECT_TRUE(textures.Is32Bit());
        const int32_t count = textures.GetPageCount();
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_TRUE(PageHoldsTile(textures.GetPage32(i), level.textiles32.bytes() + i * size_t{kTile32}, 4))
                << "page " << i;
        }
        // One past the last index yields null.
        EXPECT_EQ(textures.GetPage32(count), nullptr);
        EXPECT_EQ(textures.GetPage16(0), nullptr);  // that set was never made
    }
}

TEST(TexturePages, SixteenBitPagesAreTheTilesInOrder) {
    SoftwareDevice gpu;
    trLevel level{};
    // The 32-bit size is set even for 16-bit pages because the page count comes from it.
    level.textiles32Size = 3 * kTile32;
    level.textiles16Size = 3 * kTile16;
    FillTiles(level.textiles16, level.textiles16Size);
    trTextura textures(&level);
    ASSERT_EQ(textures.CreatePages16(gpu.device.get()), 0);
    EXPECT_FALSE(textures.Is32Bit());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(PageHoldsTile(textures.GetPage16(i), level.textiles16.bytes() + i * size_t{kTile16}, 2))
            << "page " << i;
    }
    EXPECT_EQ(textures.GetPage32(0), nullptr);
}

struct ShortBlockCase {
    const char* name;
    uint32_t declaredSize;  // the level's size field for the block
    uint32_t arrayBytes;    // what the array really holds
    // pagesMade counts the pages expected to be non-null among indices 0 to 2.
    int32_t pagesMade;      // of 3
};

TEST(TexturePages, PagesBeyondAShortBlockStayNull) {
    // Only tiles fully present in both the declared size and the array are made. One and a half
    // tiles gives 1. Three tiles less a byte gives 2. An array of one tile under a declared three
    // gives 1. No array gives 0.
    const ShortBlockCase cases[] = {
        {"declared size one and a half tiles", kTile16 + kTile16 / 2, kTile16 + kTile16 / 2, 1},
        {"declared size one byte short of three", 3 * kTile16 - 1, 3 * kTile16 - 1, 2},
        {"array shorter than its declared size", 3 * kTile16, kTile16, 1},
        {"no array at all", 3 * kTile16, 0, 0},
    };
    SoftwareDevice gpu;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trLevel level{};
        level.textiles32Size = 3 * kTile32;
        level.textiles16Size = c.declaredSize;
        // With arrayBytes of 0 the block is never allocated at all.
        if (c.arrayBytes > 0) FillTiles(level.textiles16, c.arrayBytes);
        trTextura textures(&level);
        ASSERT_EQ(textures.CreatePages16(gpu.device.get()), 0);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(textures.GetPage16(i) != nullptr, i < c.pagesMade) << "page " << i;
        }
    }
}

TEST(TexturePages, ThirtyTwoBitArrayShorterThanItsSizeIsNotOverread) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = 3 * kTile32;
    // The size claims three tiles but the array holds one tile plus 100 bytes. The count still
    // follows the declared size, yet only page 0 may be built.
    FillTiles(level.textiles32, kTile32 + 100);
    trTextura textures(&level);
    ASSERT_EQ(textures.GetPageCount(), 3);
    ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
    EXPECT_TRUE(PageHoldsTile(textures.GetPage32(0), level.textiles32.bytes(), 4));
    EXPECT_EQ(textures.GetPage32(1), nullptr);
    EXPECT_EQ(textures.GetPage32(2), nullptr);
}

TEST(TexturePages, PixelBytesReachThePageUnchanged) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = kTile32;
    level.textiles32.Allocate(kTile32);
    const uint8_t pixel[] = {0x10, 0x20, 0x30, 0x40};
    std::memcpy(level.textiles32.bytes(), pixel, sizeof pixel);
    trTextura textures(&level);
    ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
    IDirect3DTexture8* page = textures.GetPage32(0);
    ASSERT_NE(page, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(page->GetLevelDesc(0, &desc), D3D_OK);
    // 32-bit pages are A8R8G8B8 at 256 x 256 on level 0.
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Height, 256u);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(page->LockRect(0, &locked, nullptr, 0), D3D_OK);
    uint32_t first = 0;
    // Copying the first four bytes into a uint32 reads them in memory order, so 0x40302010 shows
    // the bytes were neither swapped nor converted.
    std::memcpy(&first, locked.pBits, sizeof first);
    page->UnlockRect(0);
    // Blue 10, green 20, red 30, alpha 40.
    EXPECT_EQ(first, 0x40302010u);
}

TEST(TexturePages, NoDeviceMakesNoPagesAndKeepsTheDepth) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = kTile32;
    level.textiles16Size = kTile16;
    FillTiles(level.textiles32, kTile32);
    FillTiles(level.textiles16, kTile16);
    trTextura textures(&level);
    // A null device returns E_FAIL and leaves no pages.
    EXPECT_EQ(textures.CreatePages32(nullptr), E_FAIL);
    EXPECT_EQ(textures.GetPage32(0), nullptr);
    ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
    // A failed 16-bit creation after a good 32-bit one keeps the 32-bit depth and its pages.
    EXPECT_EQ(textures.CreatePages16(nullptr), E_FAIL);
    EXPECT_TRUE(textures.Is32Bit());
    EXPECT_EQ(textures.GetPage16(0), nullptr);
    EXPECT_NE(textures.GetPage32(0), nullptr);
}

TEST(TexturePages, PageNumbersOutsideTheSetGiveNull) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = 2 * kTile32;
    FillTiles(level.textiles32, 2 * kTile32);
    trTextura textures(&level);
    ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
    // The indices include the count itself (2), a large positive, and both extremes. The 16-bit
    // getter is checked too, although that set was never created.
    for (int32_t page : {-1, 2, 0x8001, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(textures.GetPage32(page), nullptr) << page;
        EXPECT_EQ(textures.GetPage16(page), nullptr) << page;
    }
}

TEST(TexturePages, TheSetReleasesEachOfItsPagesOnce) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = 3 * kTile32;
    FillTiles(level.textiles32, 3 * kTile32);
    // Counting from a baseline keeps the device's own objects out of the comparison.
    const int before = softd3d::LiveObjectCount();
    {
        trTextura textures(&level);
        ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
        // One live object per page.
        EXPECT_EQ(softd3d::LiveObjectCount(), before + 3);
        // A second creation replaces the pages and gives the old ones back.
        ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
        EXPECT_EQ(softd3d::LiveObjectCount(), before + 3);
    }
    // Leaving the scope destroys the set, which must bring the count back exactly.
    EXPECT_EQ(softd3d::LiveObjectCount(), before);
}

// The 32-bit pages of the software device read the level's tiles where they
// are, and keep them as they were when the level lets go of its block.
TEST(TexturePages, ThirtyTwoBitPagesReadTheTilesInPlaceAndOutliveTheLevelsBlock) {
    SoftwareDevice gpu;
    auto level = std::make_unique<trLevel>();
    level->textiles32Size = 2 * kTile32;
    FillTiles(level->textiles32, 2 * kTile32);
    const std::vector<uint8_t> tiles(level->textiles32.bytes(), level->textiles32.bytes() + 2 * kTile32);
    trTextura textures(level.get());
    ASSERT_EQ(textures.CreatePages32(gpu.device.get()), 0);
    for (int32_t i = 0; i < 2; ++i) {
        // The cast reaches the software texture, whose texel pointer shows where its pixels are
        // read from.
        const auto* page = dynamic_cast<const softd3d::Texture*>(textures.GetPage32(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(static_cast<const void*>(page->View().texels), level->textiles32.bytes() + i * size_t{kTile32})
            << "page " << i << " is no copy";
    }
    // The block is reallocated and then the whole level destroyed; the pages are compared with the
    // copy in tiles taken beforehand.
    FillTiles(level->textiles32, kTile32);  // a later load replaces the block
    level.reset();
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(PageHoldsTile(textures.GetPage32(i), tiles.data() + i * size_t{kTile32}, 4)) << "page " << i;
    }
}

// The 16-bit set takes its page count from the 32-bit block: a level with
// one 32-bit tile and three 16-bit tiles has one page of each depth.
TEST(TexturePages, SixteenBitPageCountFollowsTheThirtyTwoBitTiles) {
    LevelDescription description;
    AppendSolidTile(description.textiles32, 4, 0xFF112233u);
    for (uint16_t tile = 0; tile < 3; ++tile) {
        AppendSolidTile(description.textiles16, 2, 0x8000u | tile);
    }
    trLevel level{};
    // The level is written to file bytes and loaded back, so sizes come from the real loader; 1
    // means success.
    ASSERT_EQ(LoadImageInto(level, WriteLevelFile(description)), 1);
    ASSERT_EQ(level.textiles16Size, 3 * kTile16);
    SoftwareDevice gpu;
    trTextura textures(&level);
    // One 32-bit tile gives one page although three 16-bit tiles are present, so 16-bit pages 1
    // and 2 stay null.
    EXPECT_EQ(textures.GetPageCount(), 1);
    ASSERT_EQ(textures.CreatePages16(gpu.device.get()), 0);
    EXPECT_TRUE(PageHoldsTile(textures.GetPage16(0), level.textiles16.bytes(), 2));
    EXPECT_EQ(textures.GetPage16(1), nullptr);
    EXPECT_EQ(textures.GetPage16(2), nullptr);
}

// 16-bit pages are made in the 1-5-5-5 format of real levels' tiles.
TEST(TexturePages, SixteenBitPagesAreA1R5G5B5) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = kTile32;
    level.textiles16Size = kTile16;
    FillTiles(level.textiles16, kTile16);
    trTextura textures(&level);
    ASSERT_EQ(textures.CreatePages16(gpu.device.get()), 0);
    D3DSURFACE_DESC desc{};
    ASSERT_NE(textures.GetPage16(0), nullptr);
    ASSERT_EQ(textures.GetPage16(0)->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A1R5G5B5);
}

// A device that cannot make the second texture: that page stays null, the
// pages after it are still made, and the set is still created.
TEST(TexturePages, PageTheDeviceRefusesStaysNullAndTheLoopGoesOn) {
    SoftwareDevice gpu;
    trLevel level{};
    level.textiles32Size = 3 * kTile32;
    level.textiles16Size = 3 * kTile16;
    FillTiles(level.textiles32, level.textiles32Size);
    FillTiles(level.textiles16, level.textiles16Size);
    // Member pointers let one loop run the same refusal check on both depths against their own
    // block and pixel size.
    const struct {
        const char* name;
        int (trTextura::*create)(dxDevice8*);
        IDirect3DTexture8* (trTextura::*page)(int32_t) const;
        const OwnedBytes& block;
        size_t tileBytes;
        size_t bytesPerPixel;
    } kSets[] = {
        {"32-bit", &trTextura::CreatePages32, &trTextura::GetPage32, level.textiles32, kTile32, 4},
        {"16-bit", &trTextura::CreatePages16, &trTextura::GetPage16, level.textiles16, kTile16, 2},
    };
    for (const auto& set : kSets) {
        SCOPED_TRACE(set.name);
        trTextura textures(&level);
        // The device refuses the second texture created. The refusal is turned off with 0 straight
        // after the call, so later creations are not affected.
        softd3d::RefuseNthTexture(2);
        const int result = (textures.*set.create)(gpu.device.get());
        softd3d::RefuseNthTexture(0);
        // The set still reports success with one page missing.
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(PageHoldsTile((textures.*set.page)(0), set.block.bytes(), set.bytesPerPixel));
        EXPECT_EQ((textures.*set.page)(1), nullptr);
        // Page 2 holding the third tile shows the loop went on past the refused page.
        EXPECT_TRUE(PageHoldsTile((textures.*set.page)(2), set.block.bytes() + 2 * set.tileBytes, set.bytesPerPixel));
    }
}

}  // namespace
