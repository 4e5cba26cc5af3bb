// The rasteriser pixel by pixel: which pixels a triangle owns (centres on an
// edge by the top-left rule), and that nothing outside the frame is touched.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/Rasterizer.h"

namespace softd3d {
namespace {

// An 8 x 8 target in which a clip-space x of s / 4 - 1 is screen column
// position s, and a y of 1 - s / 4 is row position s: every half pixel is
// exact in float.
constexpr int kSide = 8;

ClipVertex At(float screenX, float screenY) {
    return {screenX / 4.0f - 1.0f, 1.0f - screenY / 4.0f, 0.5f, 1.0f, 0.0f, 0.0f};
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
    auto v = [](float x, float y, float z) { return ClipVertex{x, y, z, 1.0f, 0.0f, 0.0f}; };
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
