// The atlas: only the used rectangles, each copied exactly with a gutter of
// repeated edge, and texture coordinates that land on the same texels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "export/Atlas.h"
#include "export/ExportMesh.h"
#include "tests/export/ExportTestSupport.h"

namespace {

// Every texel of every page is different: red x, green y, blue the page.
uint32_t PageTexel(int page, int x, int y) {
    return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(page * 40 + 1);
}

struct Rect {
    int page, x0, y0, x1, y1;
};

// One triangle per rectangle, each with vertices of its own so that a
// vertex's position tells its face and corner.
const std::vector<Rect> kRects = {
    {0, 0, 0, 63, 63}, {0, 64, 0, 127, 31}, {1, 10, 20, 10, 20},  // one texel
    {1, 200, 3, 255, 255},                                          // touches the page's edges
    {2, 5, 5, 6, 100},  {0, 0, 0, 63, 63},                          // the same as the first
};

LevelDescription AtlasLevel() {
    LevelDescription level;
    for (int page = 0; page < 3; ++page) {
        AppendTile(level.textiles32, 4, [page](int x, int y) { return PageTexel(page, x, y); });
        AppendSolidTile(level.textiles16, 2, 0);
    }
    MeshDescription mesh;
    for (std::size_t i = 0; i < kRects.size(); ++i) {
        const Rect& r = kRects[i];
        ObjectTextureDescription texture;
        texture.tile = uint16_t(r.page);
        texture.corners = {{{0, uint8_t(r.x0), 0, uint8_t(r.y0)}, {0, uint8_t(r.x1), 0, uint8_t(r.y0)},
                            {0, uint8_t(r.x1), 0, uint8_t(r.y1)}, {0, 0, 0, 0}}};
        level.objectTextures.push_back(texture);
        const auto base = uint16_t(i * 3);
        for (int c = 0; c < 3; ++c) {
            mesh.vertices.push_back({int16_t(i * 10 + c), int16_t(c), 0});
        }
        mesh.triangles.push_back({{base, uint16_t(base + 1), uint16_t(base + 2)}, uint16_t(i)});
    }
    level.meshes.push_back(mesh);
    return level;
}

// Mesh 0 of the atlas level, prepared with an atlas.
ExportMesh AtlasLevelMesh() {
    LoadedLevel loaded(AtlasLevel());
    ExportOptions options;
    options.atlas = true;
    return PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", options);
}

uint32_t AtlasTexel(const RgbaImage& atlas, int x, int y) {
    const uint8_t* p = &atlas.pixels[(std::size_t(y) * atlas.width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(AtlasTest, HoldsEveryUsedRectangleExactlyWithItsGutterAndCoordinatesLandOnTheSameTexels) {
    const ExportMesh mesh = AtlasLevelMesh();
    ASSERT_EQ(mesh.images.size(), 1u);
    const RgbaImage& atlas = *mesh.images[0].picture;
    // Power-of-two sides, far smaller than the three pages it draws from.
    EXPECT_EQ(atlas.width & (atlas.width - 1), 0);
    EXPECT_EQ(atlas.height & (atlas.height - 1), 0);
    EXPECT_LT(std::size_t(atlas.width) * atlas.height, std::size_t(3) * 256 * 256);

    ASSERT_EQ(mesh.positions.size(), kRects.size() * 3);
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        const auto levelX = int(std::lround(mesh.positions[v][0] * 512));
        const std::size_t face = std::size_t(levelX / 10);
        const int corner = levelX % 10;
        const Rect& r = kRects.at(face);
        const int pageX = corner == 0 ? r.x0 : r.x1;
        const int pageY = corner == 2 ? r.y1 : r.y0;
        // The coordinate lands on the texel that holds the corner's page texel.
        const float u = mesh.texCoords[v][0] * float(atlas.width);
        const float w = mesh.texCoords[v][1] * float(atlas.height);
        ASSERT_EQ(u, std::floor(u));
        ASSERT_EQ(w, std::floor(w));
        const int atlasX = int(u);
        const int atlasY = int(w);
        ASSERT_EQ(AtlasTexel(atlas, atlasX, atlasY), PageTexel(r.page, pageX, pageY)) << "face " << face;
        // The whole rectangle sits at the same offset, and its gutter repeats
        // the nearest edge texel at least kAtlasGutter texels out.
        const int dx = atlasX - pageX;
        const int dy = atlasY - pageY;
        for (int y = r.y0 - kAtlasGutter; y <= r.y1 + kAtlasGutter; ++y) {
            for (int x = r.x0 - kAtlasGutter; x <= r.x1 + kAtlasGutter; ++x) {
                ASSERT_EQ(AtlasTexel(atlas, x + dx, y + dy),
                          PageTexel(r.page, std::clamp(x, r.x0, r.x1), std::clamp(y, r.y0, r.y1)))
                    << "face " << face << " texel " << x << ", " << y;
            }
        }
    }
}

// Where texel (x0, y0) of each fixture rectangle lands in the atlas, read
// from the first corner of its triangle.
std::vector<std::array<int, 2>> RectOrigins(const ExportMesh& mesh, const RgbaImage& atlas) {
    std::vector<std::array<int, 2>> origins(kRects.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        const auto levelX = int(std::lround(mesh.positions[v][0] * 512));
        if (levelX % 10 == 0) {
            origins.at(std::size_t(levelX / 10)) = {int(mesh.texCoords[v][0] * float(atlas.width)),
                                                   int(mesh.texCoords[v][1] * float(atlas.height))};
        }
    }
    return origins;
}

// A rectangle in the atlas (texels x0..x1, y0..y1) and its texel values,
// extended past its edges by repeating them.
struct PlacedRect {
    int x0, y0, x1, y1;
    std::function<uint32_t(int, int)> texel;  // texel (x, y) of the rectangle, 0-based
    uint32_t Extended(int x, int y) const { return texel(std::clamp(x, x0, x1) - x0, std::clamp(y, y0, y1) - y0); }
};

// Channel sums of a square block of texels, as a box filter takes them.
std::array<uint64_t, 4> BlockSums(int x, int y, int side, const std::function<uint32_t(int, int)>& texel) {
    std::array<uint64_t, 4> sums{};
    for (int row = y; row < y + side; ++row) {
        for (int column = x; column < x + side; ++column) {
            const uint32_t value = texel(column, row);
            for (int c = 0; c < 4; ++c) {
                sums[std::size_t(c)] += value >> (8 * c) & 0xFF;
            }
        }
    }
    return sums;
}

int CeilLog2(int value) {
    int level = 0;
    while ((1 << level) < value) {
        ++level;
    }
    return level;
}

// The box-filtered mip level k of the atlas, at every texel that covers
// part of the rectangle, equals the same filter over the rectangle
// extended by its own edges: no other cell and no empty texel feeds it.
// Checked from level 0 to the level whose texels first reach across the
// rectangle and its gutter on its narrower side.
void ExpectNoBleedAtAnyMipLevel(const RgbaImage& atlas, const PlacedRect& rect, const std::string& what) {
    const int narrow = std::min(rect.x1 - rect.x0, rect.y1 - rect.y0) + 1 + 2 * kAtlasGutter;
    const auto atlasTexel = [&atlas](int x, int y) { return AtlasTexel(atlas, x, y); };
    const auto extended = [&rect](int x, int y) { return rect.Extended(x, y); };
    for (int level = 0; level <= CeilLog2(narrow); ++level) {
        const int side = 1 << level;
        ASSERT_LE(side, std::min(atlas.width, atlas.height)) << what;
        for (int y = rect.y0 / side * side; y <= rect.y1; y += side) {
            for (int x = rect.x0 / side * side; x <= rect.x1; x += side) {
                ASSERT_EQ(BlockSums(x, y, side, atlasTexel), BlockSums(x, y, side, extended))
                    << what << ": mip level " << level << ", texel " << x / side << ", " << y / side;
            }
        }
    }
}

TEST(AtlasTest, NoNeighbourBleedsIntoARectangleAtAnyMipLevel) {
    const ExportMesh mesh = AtlasLevelMesh();
    ASSERT_EQ(mesh.images.size(), 1u);
    const RgbaImage& atlas = *mesh.images[0].picture;
    const std::vector<std::array<int, 2>> origins = RectOrigins(mesh, atlas);
    for (std::size_t i = 0; i < kRects.size(); ++i) {
        const Rect& r = kRects[i];
        const PlacedRect placed{origins[i][0], origins[i][1], origins[i][0] + r.x1 - r.x0, origins[i][1] + r.y1 - r.y0,
                                [&r](int x, int y) { return PageTexel(r.page, r.x0 + x, r.y0 + y); }};
        ExpectNoBleedAtAnyMipLevel(atlas, placed, "rectangle " + std::to_string(i));
    }
}

TEST(AtlasTest, MixedSizesPackWithoutBleedingOrOverlap) {
    // Widths and heights from one texel to a whole page, square and thin,
    // powers of two and just past them, several of each.
    const std::vector<std::array<int, 2>> sizes = {{64, 64}, {64, 64}, {60, 60}, {61, 61}, {32, 64}, {128, 16},
                                                   {1, 1},   {3, 200}, {256, 256}, {29, 13}, {16, 16}, {5, 5},
                                                   {100, 7}, {12, 12}, {64, 64}, {2, 2},   {124, 124}, {33, 33}};
    std::vector<PageRect> rects;
    std::vector<RgbaImage> pages(sizes.size());
    std::vector<const RgbaImage*> rectPages;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int page = int(i);
        pages[i].width = pages[i].height = 256;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const uint32_t value = PageTexel(page, x, y);
                pages[i].pixels.insert(pages[i].pixels.end(), {uint8_t(value >> 16), uint8_t(value >> 8),
                                                               uint8_t(value), uint8_t(value >> 24)});
            }
        }
        const int x0 = (int(i) * 7) % (257 - sizes[i][0]);
        const int y0 = (int(i) * 11) % (257 - sizes[i][1]);
        rects.push_back({uint32_t(page), x0, y0, x0 + sizes[i][0] - 1, y0 + sizes[i][1] - 1});
        rectPages.push_back(&pages[i]);
    }
    const AtlasLayout layout = PackAtlas(rects, kAtlasGutter, kMaxAtlasSide);
    const RgbaImage atlas = ComposeAtlas(layout, rects, rectPages);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PageRect& r = rects[i];
        const PlacedRect placed{layout.x[i], layout.y[i], layout.x[i] + r.Width() - 1, layout.y[i] + r.Height() - 1,
                                [&r](int x, int y) { return PageTexel(int(r.page), r.minX + x, r.minY + y); }};
        ExpectNoBleedAtAnyMipLevel(atlas, placed, "rectangle " + std::to_string(i));
        const AtlasCell& a = layout.cells[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= layout.width && a.y + a.height <= layout.height) << i;
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const AtlasCell& b = layout.cells[j];
            EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y)
                << i << " and " << j << " overlap";
        }
    }
    // Tightly packed: the cells, each at most four times its rectangle
    // with gutter, fill at least half of the picture.
    long long used = 0;
    for (const AtlasCell& cell : layout.cells) {
        used += (long long)cell.width * cell.height;
    }
    EXPECT_GE(used * 2, (long long)layout.width * layout.height);
}

TEST(AtlasTest, RectanglesThatDoNotFitAreAnError) {
    // A whole page with its gutter takes a cell of 512 x 512: 64 fill an
    // atlas of 4096 x 4096 exactly, and 65 do not fit.
    const std::vector<PageRect> pages(65, PageRect{0, 0, 0, 255, 255});
    EXPECT_THROW(PackAtlas(pages, kAtlasGutter, kMaxAtlasSide), ExportError);
    const std::vector<PageRect> fewer(64, PageRect{0, 0, 0, 255, 255});
    const AtlasLayout layout = PackAtlas(fewer, kAtlasGutter, kMaxAtlasSide);
    EXPECT_EQ(layout.width, kMaxAtlasSide);
    EXPECT_EQ(layout.height, kMaxAtlasSide);
    // No two rectangles with their gutters overlap.
    for (std::size_t a = 0; a < fewer.size(); ++a) {
        for (std::size_t b = a + 1; b < fewer.size(); ++b) {
            const bool apart = std::abs(layout.x[a] - layout.x[b]) >= 256 + 2 * kAtlasGutter ||
                               std::abs(layout.y[a] - layout.y[b]) >= 256 + 2 * kAtlasGutter;
            ASSERT_TRUE(apart) << a << " and " << b;
        }
    }
}

}  // namespace
