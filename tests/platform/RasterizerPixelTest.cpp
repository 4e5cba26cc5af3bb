// The rasteriser pixel by pixel: which pixels a triangle owns (centres on an
// edge by the top-left rule), and that nothing outside the frame is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/Rasterizer.h"

namespace softd3d {
namespace {

// An 8 x 8 target in which a clip-space x of s / 4 - 1 is screen column
// position s, and a y of 1 - s / 4 is row position s: every half pixel is
// exact in float.
constexpr int kSide = 8;

ClipVertex At(float screenX, float screenY) {
    return {screenX / 4.0f - 1.0f, 1.0f - screenY / 4.0f, 0.5f, 1.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f};
}

// A one-texel texture of the colour the letter stands for.
struct Paint {
    char letter;
    uint32_t texel;
};
const Paint kPaints[] = {{'A', 0xFFAA0000u}, {'B', 0xFF00BB00u}, {'#', 0xFFFFFFFFu}};
constexpr uint32_t kBackground = 0xFF000000u;

DrawState Solid(const uint32_t& texel) {
    DrawState state;
    state.cull = CullMode::None;
    state.texture = TextureView{&texel, 1, 1};
    return state;
}

// The picture as rows of letters: '.' for the background, else the paint.
std::vector<std::string> Letters(const std::vector<uint32_t>& colour) {
    std::vector<std::string> rows;
    for (int y = 0; y < kSide; ++y) {
        std::string row;
        for (int x = 0; x < kSide; ++x) {
            char letter = colour[y * kSide + x] == kBackground ? '.' : '?';
            for (const Paint& paint : kPaints) {
                letter = colour[y * kSide + x] == paint.texel ? paint.letter : letter;
            }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

struct Triangle {
    char paint;
    float x0, y0, x1, y1, x2, y2;  // screen positions
};

std::vector<std::string> Draw(const std::vector<Triangle>& triangles) {
    std::vector<uint32_t> colour(kSide * kSide, kBackground);
    const FrameTarget target{colour.data(), nullptr, kSide, kSide, kSide};
    for (const Triangle& t : triangles) {
        uint32_t texel = 0;
        for (const Paint& paint : kPaints) {
            texel = paint.letter == t.paint ? paint.texel : texel;
        }
        DrawTriangle(target, Solid(texel), At(t.x0, t.y0), At(t.x1, t.y1), At(t.x2, t.y2));
    }
    return Letters(colour);
}

// The square from (1.5, 1.5) to (5.5, 5.5) has its edges on pixel centres:
// the centres on its top and left edges are inside, those on its bottom and
// right edges are not, so it fills columns 1 to 4 and rows 1 to 4, exactly
// 4 x 4 pixels, whichever diagonal splits it and whatever the winding.
TEST(RasterizerPixelTest, ASquareWithEdgesOnPixelCentresFillsExactlyItsColumnsAndRows) {
    const std::vector<std::string> expected = {
        "........",  //
        ".####...",  //
        ".####...",  //
        ".####...",  //
        ".####...",  //
        "........",  //
        "........",  //
        "........",  //
    };
    const std::vector<std::vector<Triangle>> squares = {
        {{'#', 1.5f, 1.5f, 5.5f, 1.5f, 5.5f, 5.5f}, {'#', 1.5f, 1.5f, 5.5f, 5.5f, 1.5f, 5.5f}},
        {{'#', 1.5f, 1.5f, 1.5f, 5.5f, 5.5f, 5.5f}, {'#', 1.5f, 1.5f, 5.5f, 5.5f, 5.5f, 1.5f}},
        {{'#', 5.5f, 1.5f, 1.5f, 1.5f, 1.5f, 5.5f}, {'#', 5.5f, 1.5f, 1.5f, 5.5f, 5.5f, 5.5f}},
    };
    for (size_t i = 0; i < squares.size(); ++i) {
        EXPECT_EQ(Draw(squares[i]), expected) << "square " << i;
    }
}

// Two triangles sharing the diagonal from (1.5, 1.5) to (5.5, 5.5): the
// centres on it belong to the triangle for which it is a left edge (A, above
// and to the right of it), never to both and never to neither, in whichever
// order they are drawn.
TEST(RasterizerPixelTest, TwoTrianglesSharingADiagonalSplitItsPixelsByTheTopLeftRule) {
    const Triangle upperRight{'A', 1.5f, 1.5f, 5.5f, 1.5f, 5.5f, 5.5f};
    const Triangle lowerLeft{'B', 1.5f, 1.5f, 5.5f, 5.5f, 1.5f, 5.5f};
    const std::vector<std::string> expected = {
        "........",  //
        ".AAAA...",  //
        ".BAAA...",  //
        ".BBAA...",  //
        ".BBBA...",  //
        "........",  //
        "........",  //
        "........",  //
    };
    EXPECT_EQ(Draw({upperRight, lowerLeft}), expected);
    EXPECT_EQ(Draw({lowerLeft, upperRight}), expected);

    // The other diagonal, from (5.5, 1.5) to (1.5, 5.5): its centres belong
    // to the triangle below and to the right of it, for which it is a left
    // edge.
    const Triangle upperLeft{'A', 1.5f, 1.5f, 5.5f, 1.5f, 1.5f, 5.5f};
    const Triangle lowerRight{'B', 5.5f, 1.5f, 5.5f, 5.5f, 1.5f, 5.5f};
    const std::vector<std::string> expectedOther = {
        "........",  //
        ".AAAA...",  //
        ".AAAB...",  //
        ".AABB...",  //
        ".ABBB...",  //
        "........",  //
        "........",  //
        "........",  //
    };
    EXPECT_EQ(Draw({upperLeft, lowerRight}), expectedOther);
    EXPECT_EQ(Draw({lowerRight, upperLeft}), expectedOther);
}

// Lit drawing tests a group of pixels' depths at a time (four, or eight with
// AVX2): it skips a group all hidden (at a span's end counting the pixels
// past it as hidden) and writes a group all shown at once. Surfaces each at
// a depth of its own cover the same pixels whichever is drawn first, so
// drawing them nearest first (most pixels hidden, many groups partly) must
// give exactly the picture drawn farthest first (none hidden), with either
// build. The frame's width is odd, so spans end at every lane and at the
// right edge.
TEST(RasterizerPixelTest, LitSurfacesAtDepthsOfTheirOwnGiveOnePictureNearestOrFarthestFirst) {
    constexpr int kWidth = 37;
    constexpr int kHeight = 23;
    constexpr int kSurfaces = 60;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.3f, 1.3f);
    struct Surface {
        std::array<ClipVertex, 3> corners;
        uint32_t texel;
    };
    std::vector<Surface> nearestFirst;
    for (int i = 0; i < kSurfaces; ++i) {
        const float z = (static_cast<float>(i) + 1.0f) / (kSurfaces + 1);
        Surface surface{{}, 0xFF000000u | static_cast<uint32_t>(0x10305 * (i + 1))};
        for (ClipVertex& corner : surface.corners) {
            corner = {coordinate(random), coordinate(random), z, 1.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f};
        }
        nearestFirst.push_back(surface);
    }
    for (const RasterKernel kernel : {RasterKernel::Baseline, RasterKernel::Avx2}) {
        if (!RasterKernelAvailable(kernel)) {
            continue;
        }
        auto draw = [kernel](const std::vector<Surface>& surfaces) {
            std::vector<uint32_t> colour(kWidth * kHeight, 0xFF000000u);
            std::vector<uint16_t> depth(kWidth * kHeight, 0xFFFF);
            const FrameTarget target{colour.data(), depth.data(), kWidth, kHeight, kWidth};
            for (const Surface& surface : surfaces) {
                DrawState state;
                state.cull = CullMode::None;
                state.texture = TextureView{&surface.texel, 1, 1};
                state.combine = ColourCombine::Modulate;
                DrawTriangle(target, state, surface.corners[0], surface.corners[1], surface.corners[2], kernel);
            }
            return colour;
        };
        const std::vector<Surface> farthestFirst(nearestFirst.rbegin(), nearestFirst.rend());
        const std::vector<uint32_t> expected = draw(farthestFirst);
        EXPECT_EQ(draw(nearestFirst), expected) << "kernel " << static_cast<int>(kernel);
        EXPECT_GT(std::count(expected.begin(), expected.end(), 0xFF000000u), 0) << "some background is left";
        EXPECT_LT(std::count(expected.begin(), expected.end(), 0xFF000000u), kWidth * kHeight / 4);
    }
}

// A colour and a depth buffer with guard rows and columns on every side of
// the frame that is drawn into; the frame's rows are kPitch pixels apart.
class GuardedBuffers {
public:
    static constexpr int kWidth = 20;
    static constexpr int kHeight = 14;
    static constexpr int kGuard = 3;
    static constexpr int kPitch = kWidth + 2 * kGuard;
    static constexpr int kRows = kHeight + 2 * kGuard;
    static constexpr uint32_t kGuardColour = 0xDEADBEEFu;
    static constexpr uint16_t kGuardDepth = 0x5A5Au;
    static constexpr uint32_t kClearColour = 0xFF000000u;

    GuardedBuffers() : colour(kPitch * kRows, kGuardColour), depth(kPitch * kRows, kGuardDepth) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                colour[Index(x, y)] = kClearColour;
                depth[Index(x, y)] = 0xFFFF;
            }
        }
    }

    FrameTarget Target(bool withDepth) {
        const size_t origin = Index(0, 0);
        return {colour.data() + origin, withDepth ? depth.data() + origin : nullptr, kWidth, kHeight, kPitch};
    }

    // Frame coordinates to a buffer index; -kGuard up to the size + kGuard.
    static size_t Index(int x, int y) { return static_cast<size_t>((y + kGuard) * kPitch + x + kGuard); }
    static bool InFrame(int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; }

    // The guard places whose colour or depth changed, as "x,y" texts.
    std::vector<std::string> TouchedGuards() const {
        std::vector<std::string> touched;
        for (int y = -kGuard; y < kHeight + kGuard; ++y) {
            for (int x = -kGuard; x < kWidth + kGuard; ++x) {
                const size_t i = Index(x, y);
                if (!InFrame(x, y) && (colour[i] != kGuardColour || depth[i] != kGuardDepth)) {
                    touched.push_back(std::to_string(x) + "," + std::to_string(y));
                }
            }
        }
        return touched;
    }

    bool Drawn(int x, int y) const { return colour[Index(x, y)] != kClearColour; }

    std::vector<uint32_t> colour;
    std::vector<uint16_t> depth;
};

// Triangles that overhang each side of the view, its corners and all of it,
// by a fraction of a pixel (a corner just past the last row or column) and
// by many; their depth slopes so that depth is written where it is tested.
std::vector<std::array<ClipVertex, 3>> OverhangingTriangles() {
    constexpr float kPastRow = 1.0f + 1.2f / GuardedBuffers::kHeight;     // 0.6 of a row past the frame
    constexpr float kPastColumn = 1.0f + 1.2f / GuardedBuffers::kWidth;  // 0.6 of a column past it
    auto v = [](float x, float y, float z) { return ClipVertex{x, y, z, 1.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f}; };
    return {
        {v(-3, -3, 0.2f), v(5, -3, 0.5f), v(-3, 5, 0.8f)},                                  // all of it
        {v(-0.4f, 0.3f, 0.1f), v(0.4f, 0.2f, 0.9f), v(0.1f, -kPastRow, 0.5f)},              // bottom, just
        {v(-0.6f, -0.2f, 0.1f), v(0.5f, -0.3f, 0.9f), v(0.2f, -2.5f, 0.5f)},                // bottom, far
        {v(-0.4f, -0.3f, 0.1f), v(0.3f, kPastRow, 0.9f), v(0.4f, -0.2f, 0.5f)},             // top, just
        {v(-0.5f, 0.1f, 0.1f), v(0.0f, 3.0f, 0.9f), v(0.6f, 0.2f, 0.5f)},                   // top, far
        {v(0.2f, 0.5f, 0.1f), v(kPastColumn, 0.1f, 0.9f), v(0.3f, -0.5f, 0.5f)},           // right, just
        {v(0.1f, 0.6f, 0.1f), v(4.0f, 0.0f, 0.9f), v(0.1f, -0.6f, 0.5f)},                   // right, far
        {v(-0.2f, -0.5f, 0.1f), v(-kPastColumn, 0.1f, 0.9f), v(-0.3f, 0.5f, 0.5f)},        // left, just
        {v(-0.1f, -0.6f, 0.1f), v(-4.0f, 0.0f, 0.9f), v(-0.1f, 0.6f, 0.5f)},                // left, far
        {v(-kPastColumn, kPastRow, 0.3f), v(kPastColumn, kPastRow, 0.3f), v(0, 0, 0.6f)},  // top corners
        {v(-kPastColumn, -kPastRow, 0.3f), v(0, 0, 0.6f), v(kPastColumn, -kPastRow, 0.3f)},  // bottom corners
    };
}

// Whatever a triangle overhangs, nothing is written outside the frame's
// rows and columns: not one row past the last, nor one column past the
// last, in colour or depth, filled or as edges.
TEST(RasterizerPixelTest, TrianglesOverhangingEverySideTouchNothingOutsideTheFrame) {
    struct Mode {
        const char* name;
        FillMode fill;
        bool depth;
    };
    const Mode modes[] = {{"solid with depth", FillMode::Solid, true},
                          {"solid without depth", FillMode::Solid, false},
                          {"wireframe with depth", FillMode::Wireframe, true},
                          {"wireframe without depth", FillMode::Wireframe, false}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        DrawState state;
        state.fill = mode.fill;
        state.cull = CullMode::None;
        const auto triangles = OverhangingTriangles();
        for (size_t i = 0; i < triangles.size(); ++i) {
            GuardedBuffers buffers;
            DrawTriangle(buffers.Target(mode.depth), state, triangles[i][0], triangles[i][1], triangles[i][2]);
            const std::vector<std::string> touched = buffers.TouchedGuards();
            EXPECT_TRUE(touched.empty()) << "triangle " << i << ": " << touched.size()
                                         << " guard places written, the first at "
                                         << (touched.empty() ? "" : touched.front());
        }

        // Together the triangles reach every row and column at the frame's edges.
        GuardedBuffers all;
        for (const auto& triangle : OverhangingTriangles()) {
            DrawTriangle(all.Target(mode.depth), state, triangle[0], triangle[1], triangle[2]);
        }
        auto reached = [&all](int x0, int y0, int dx, int dy, int count) {
            for (int i = 0; i < count; ++i) {
                if (all.Drawn(x0 + i * dx, y0 + i * dy)) {
                    return true;
                }
            }
            return false;
        };
        constexpr int kW = GuardedBuffers::kWidth;
        constexpr int kH = GuardedBuffers::kHeight;
        EXPECT_TRUE(reached(0, 0, 1, 0, kW)) << "first row";
        EXPECT_TRUE(reached(0, kH - 1, 1, 0, kW)) << "last row";
        EXPECT_TRUE(reached(0, 0, 0, 1, kH)) << "first column";
        EXPECT_TRUE(reached(kW - 1, 0, 0, 1, kH)) << "last column";
        EXPECT_TRUE(all.TouchedGuards().empty());
    }
}

}  // namespace
}  // namespace softd3d

namespace softd3d {
namespace {

// Which pixels of a 64 x 64 frame a triangle with corners on the
// 1/16-pixel grid (within the clipping guard band) owns, worked out pixel by pixel: a centre strictly inside
// every edge, or on an edge that is a top or left one (screen y grows down,
// corners taken clockwise).
struct GridPoint {
    int64_t x, y;  // in 1/16 of a pixel
};
constexpr int kGridSide = 64;

std::vector<bool> OwnedPixels(GridPoint a, GridPoint b, GridPoint c) {
    std::vector<bool> owned(kGridSide * kGridSide, false);
    const int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) {
        return owned;
    }
    if (area < 0) {
        std::swap(b, c);
    }
    const GridPoint corners[] = {a, b, c};
    for (int y = 0; y < kGridSide; ++y) {
        for (int x = 0; x < kGridSide; ++x) {
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                const GridPoint from = corners[i];
                const GridPoint to = corners[(i + 1) % 3];
                const int64_t dy = from.y - to.y;
                const int64_t dx = to.x - from.x;
                const int64_t value = dy * (16 * x + 8 - from.x) + dx * (16 * y + 8 - from.y);
                const bool topOrLeft = dy > 0 || (dy == 0 && dx > 0);
                inside = inside && (value > 0 || (value == 0 && topOrLeft));
            }
            owned[static_cast<size_t>(y * kGridSide + x)] = inside;
        }
    }
    return owned;
}

// The rasteriser's pixels for the same triangle (with w = 1 every grid
// point maps to itself exactly).
std::vector<bool> DrawnPixels(GridPoint a, GridPoint b, GridPoint c) {
    std::vector<uint32_t> colour(kGridSide * kGridSide, 0u);
    const FrameTarget target{colour.data(), nullptr, kGridSide, kGridSide, kGridSide};
    DrawState state;
    state.cull = CullMode::None;
    auto clip = [](GridPoint p) {
        return ClipVertex{static_cast<float>(p.x) / (16.0f * 32.0f) - 1.0f,
                          1.0f - static_cast<float>(p.y) / (16.0f * 32.0f), 0.5f, 1.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f};
    };
    DrawTriangle(target, state, clip(a), clip(b), clip(c));
    std::vector<bool> drawn(colour.size());
    for (size_t i = 0; i < colour.size(); ++i) {
        drawn[i] = colour[i] != 0u;
    }
    return drawn;
}

// Steep, shallow, thin, horizontal-edged and overhanging triangles, both
// windings: the rows are walked edge by edge from the top, so each row's
// first and last pixel must come out as the pixel-by-pixel test says.
TEST(RasterizerPixelTest, TrianglesOnTheSubpixelGridOwnExactlyThePixelsTheirEdgesAdmit) {
    std::vector<std::array<GridPoint, 3>> triangles = {
        {{{8, 8}, {1000, 8}, {8, 1000}}},            // horizontal top edge on a row of centres
        {{{8, 1000}, {1000, 1000}, {500, 24}}},      // horizontal bottom edge on a row of centres
        {{{0, 0}, {1023, 7}, {3, 1023}}},            // shallow and steep
        {{{100, 0}, {108, 1023}, {101, 1023}}},      // a sliver down the frame
        {{{-300, 200}, {1300, 210}, {500, 216}}},    // a sliver across it, overhanging both sides
    };
    std::mt19937 random(2024);
    std::uniform_int_distribution<int64_t> coordinate(-200, 1224);
    for (int i = 0; i < 300; ++i) {
        std::array<GridPoint, 3> t;
        for (GridPoint& p : t) {
            p = {coordinate(random), coordinate(random)};
        }
        if (i % 3 == 0) {
            t[1].y = t[0].y;  // one horizontal edge
        }
        triangles.push_back(t);
    }
    for (size_t i = 0; i < triangles.size(); ++i) {
        const auto& [a, b, c] = triangles[i];
        for (const auto& corners : {std::array{a, b, c}, std::array{a, c, b}}) {
            const std::vector<bool> owned = OwnedPixels(corners[0], corners[1], corners[2]);
            const std::vector<bool> drawn = DrawnPixels(corners[0], corners[1], corners[2]);
            EXPECT_EQ(drawn, owned) << "triangle " << i << ": (" << corners[0].x << ", " << corners[0].y << ") ("
                                    << corners[1].x << ", " << corners[1].y << ") (" << corners[2].x << ", "
                                    << corners[2].y << ")";
        }
    }
}

}  // namespace
}  // namespace softd3d
