// The atlas: only the used rectangles, each copied exactly with a gutter of
// repeated edge, and texture coordinates that land on the same texels.
#include <gtest/gtest.h>

#include <cmath>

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

uint32_t AtlasTexel(const RgbaImage& atlas, int x, int y) {
    const uint8_t* p = &atlas.pixels[(std::size_t(y) * atlas.width + x) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(AtlasTest, HoldsEveryUsedRectangleExactlyWithItsGutterAndCoordinatesLandOnTheSameTexels) {
    LoadedLevel loaded(AtlasLevel());
    ExportOptions options;
    options.atlas = true;
    const ExportMesh mesh = PrepareExportMesh(*loaded.level, loaded.Mesh(0), "m", options);
    ASSERT_EQ(mesh.images.size(), 1u);
    const RgbaImage& atlas = mesh.images[0].picture;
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

TEST(AtlasTest, RectanglesThatDoNotFitAreAnError) {
    // 256 whole pages with their gutters take more than 4096 x 4096.
    const std::vector<PageRect> pages(256, PageRect{0, 0, 0, 255, 255});
    EXPECT_THROW(PackAtlas(pages, kAtlasGutter, kMaxAtlasSide), ExportError);
    const std::vector<PageRect> fewer(200, PageRect{0, 0, 0, 255, 255});
    const AtlasLayout layout = PackAtlas(fewer, kAtlasGutter, kMaxAtlasSide);
    EXPECT_LE(layout.width, kMaxAtlasSide);
    EXPECT_LE(layout.height, kMaxAtlasSide);
    // No two cells overlap.
    for (std::size_t a = 0; a < fewer.size(); ++a) {
        for (std::size_t b = a + 1; b < fewer.size(); ++b) {
            const bool apart = std::abs(layout.x[a] - layout.x[b]) >= 256 + 2 * kAtlasGutter ||
                               std::abs(layout.y[a] - layout.y[b]) >= 256 + 2 * kAtlasGutter;
            ASSERT_TRUE(apart) << a << " and " << b;
        }
    }
}

}  // namespace
