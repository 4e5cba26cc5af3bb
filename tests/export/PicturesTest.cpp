// The pictures an export run shares: pages converted once, PNG bytes kept
// under the key of what they show, within a budget.
#include <gtest/gtest.h>

#include "export/Pictures.h"
#include "tests/export/ExportTestSupport.h"

namespace {

TEST(PicturesTest, PagesAreConvertedOnceAndMissingPagesAreNull) {
    LevelDescription description;
    AppendTile(description.textiles32, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y); });
    AppendSolidTile(description.textiles16, 2, 0);
    description.meshes.push_back(MeshDescription{});
    LoadedLevel loaded(description);
    Pictures cache(*loaded.level);
    const auto page = cache.Page(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(cache.Page(0), page);
    RgbaImage direct;
    ASSERT_TRUE(ReadPagePicture(*loaded.level, 0, direct));
    EXPECT_TRUE(page->pixels == direct.pixels);
    EXPECT_EQ(cache.Page(1), nullptr);
}

TEST(PicturesTest, PngBytesAreKeptUntilTheBudgetIsSpent) {
    LoadedLevel loaded(LevelDescription{});
    Pictures cache(*loaded.level, 100);
    const PictureKey a = PageKey(0), b = PageKey(1), c = AtlasKey({PageRect{0, 1, 2, 3, 4}});
    const auto first = cache.Keep(a, std::vector<uint8_t>(60, 1));
    EXPECT_EQ(cache.Find(a), first);
    // The same key again: the bytes kept first are the ones to use.
    EXPECT_EQ(cache.Keep(a, std::vector<uint8_t>(60, 2)), first);
    // 60 + 50 exceed the budget: returned for this mesh, not kept.
    const auto second = cache.Keep(b, std::vector<uint8_t>(50, 3));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, std::vector<uint8_t>(50, 3));
    EXPECT_EQ(cache.Find(b), nullptr);
    // What still fits is kept.
    const auto third = cache.Keep(c, std::vector<uint8_t>(40, 4));
    EXPECT_EQ(cache.Find(c), third);
    EXPECT_EQ(*cache.Find(a), std::vector<uint8_t>(60, 1));
}

}  // namespace
