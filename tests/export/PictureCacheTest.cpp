// The pictures an export run shares: pages converted once, PNG bytes kept
// under their key within a budget.
#include <gtest/gtest.h>

#include "export/PictureCache.h"
#include "tests/export/ExportTestSupport.h"

namespace {

TEST(PictureCacheTest, PagesAreConvertedOnceAndMissingPagesAreNull) {
    LevelDescription description;
    AppendTile(description.textiles32, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y); });
    AppendSolidTile(description.textiles16, 2, 0);
    description.meshes.push_back(MeshDescription{});
    LoadedLevel loaded(description);
    PictureCache cache(*loaded.level);
    const auto page = cache.Page(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(cache.Page(0), page);
    RgbaImage direct;
    ASSERT_TRUE(ReadPagePicture(*loaded.level, 0, direct));
    EXPECT_TRUE(page->pixels == direct.pixels);
    EXPECT_EQ(cache.Page(1), nullptr);
}

TEST(PictureCacheTest, PngBytesAreKeptUntilTheBudgetIsSpent) {
    LoadedLevel loaded(LevelDescription{});
    PictureCache cache(*loaded.level, 100);
    const auto first = cache.KeepPng("a", std::vector<uint8_t>(60, 1));
    EXPECT_EQ(cache.FindPng("a"), first);
    // The same key again: the bytes kept first are the ones to use.
    EXPECT_EQ(cache.KeepPng("a", std::vector<uint8_t>(60, 2)), first);
    // 60 + 50 exceed the budget: returned for this mesh, not kept.
    const auto second = cache.KeepPng("b", std::vector<uint8_t>(50, 3));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, std::vector<uint8_t>(50, 3));
    EXPECT_EQ(cache.FindPng("b"), nullptr);
    // What still fits is kept.
    const auto third = cache.KeepPng("c", std::vector<uint8_t>(40, 4));
    EXPECT_EQ(cache.FindPng("c"), third);
    EXPECT_EQ(*cache.FindPng("a"), std::vector<uint8_t>(60, 1));
}

}  // namespace
