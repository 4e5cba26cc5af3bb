// tr4mesh sheet and render --fit: meshes framed whole and centred.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/tools/ToolTestSupport.h"

namespace {

class Tr4meshSheetTest : public ::testing::Test {
protected:
    // A large square at the origin, a small one far from it, and a mesh
    // without vertices.
    void SetUp() override {
        LevelDescription level = OnePageLevel();
        level.meshes = {FacingSquare(150), FacingSquare(20, {2000, -1500, -3000}), MeshDescription{}};
        levelPath = scratch.Write("squares.tr4", WriteLevelFile(level));
    }

    // The share of a row of the picture that shows the square.
    static double GreenShare(const QImage& image, int x0, int width, int y) {
        int green = 0;
        for (int x = x0; x < x0 + width; ++x) {
            green += image.pixel(x, y) == kGreen32;
        }
        return double(green) / width;
    }

    ScratchDirectory scratch;
    std::string levelPath;
};

TEST_F(Tr4meshSheetTest, EachMeshIsFramedWholeInItsCellWithItsLabelUnder) {
    const std::string out = scratch.File("sheet.png");
    const ToolRun run = RunTr4mesh({"sheet", levelPath, "--out", out, "--columns", "2", "--cell", "80x60"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage sheet(QString::fromStdString(out));
    ASSERT_EQ(sheet.width(), 160);
    ASSERT_EQ(sheet.height(), 2 * (60 + 18));
    // Both squares fill the same part of their cells, however large and
    // wherever they are: centred, whole (magenta at the cell's edges).
    for (int cell : {0, 1}) {
        SCOPED_TRACE(cell);
        const int x0 = cell * 80;
        EXPECT_EQ(sheet.pixel(x0 + 40, 30), kGreen32);
        EXPECT_EQ(sheet.pixel(x0, 0), kMagenta);
        EXPECT_EQ(sheet.pixel(x0 + 79, 59), kMagenta);
        EXPECT_GT(GreenShare(sheet, x0, 80, 30), 0.3);
        EXPECT_LT(GreenShare(sheet, x0, 80, 30), 0.95);
    }
    EXPECT_NEAR(GreenShare(sheet, 0, 80, 30), GreenShare(sheet, 80, 80, 30), 0.05);
    // The mesh without vertices leaves its cell empty.
    EXPECT_EQ(GreenShare(sheet, 0, 80, 78 + 30), 0.0);
    // Labels: dark text pixels in each used strip under a cell, none beside.
    auto darkPixels = [&sheet](int x0, int y0) {
        int dark = 0;
        for (int y = y0; y < y0 + 18; ++y) {
            for (int x = x0; x < x0 + 80; ++x) {
                dark += qGray(sheet.pixel(x, y)) < 128;
            }
        }
        return dark;
    };
    EXPECT_GT(darkPixels(0, 60), 0);
    EXPECT_GT(darkPixels(80, 60), 0);
    EXPECT_GT(darkPixels(0, 78 + 60), 0);
    EXPECT_EQ(darkPixels(80, 78 + 60), 0);
}

// An open tube of triangles along z, each wound to face outwards: from a
// point on its axis every face is seen from behind and culled.
MeshDescription OpenTubeAlongZ() {
    constexpr int kSides = 8;
    constexpr double kRadius = 100.0;
    constexpr int16_t kHalfLength = 300;
    MeshDescription tube;
    for (int side = 0; side < kSides; ++side) {
        const double angle = 2.0 * std::numbers::pi * side / kSides;
        const auto x = static_cast<int16_t>(std::lround(kRadius * std::cos(angle)));
        const auto y = static_cast<int16_t>(std::lround(kRadius * std::sin(angle)));
        tube.vertices.push_back({x, y, static_cast<int16_t>(-kHalfLength)});
        tube.vertices.push_back({x, y, kHalfLength});
    }
    for (int side = 0; side < kSides; ++side) {
        const auto near0 = static_cast<uint16_t>(2 * side);
        const auto far0 = static_cast<uint16_t>(near0 + 1);
        const auto near1 = static_cast<uint16_t>(2 * ((side + 1) % kSides));
        const auto far1 = static_cast<uint16_t>(near1 + 1);
        tube.triangles.push_back({{near0, far0, near1}, 0});
        tube.triangles.push_back({{near1, far0, far1}, 0});
    }
    return tube;
}

// Seen end-on, an open tube showed nothing at all; the sheet's turned view
// from above shows its outside, whole and centred in its cell.
TEST_F(Tr4meshSheetTest, AnOpenTubeAlongZShowsInItsCell) {
    LevelDescription level = OnePageLevel();
    level.meshes = {OpenTubeAlongZ()};
    const std::string tubePath = scratch.Write("tube.tr4", WriteLevelFile(level));
    const std::string out = scratch.File("tube.png");
    const ToolRun run = RunTr4mesh({"sheet", tubePath, "--out", out, "--cell", "80x60"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage sheet(QString::fromStdString(out));
    ASSERT_EQ(sheet.width(), 80);
    int green = 0;
    int left = 80, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (sheet.pixel(x, y) != kGreen32) {
                continue;
            }
            ++green;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(green, 80 * 60 / 10);
    // Off every edge of the cell, and about as far from the left as from the
    // right (the tube is symmetric; from above it need not be upright).
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 79);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, 59);
    EXPECT_NEAR(left + right, 79, 8);
    EXPECT_NEAR(top + bottom, 59, 12);
}

TEST_F(Tr4meshSheetTest, RenderFitFramesTheMeshWholeAndCentred) {
    const std::string plain = scratch.File("plain.png");
    const std::string fitted = scratch.File("fit.png");
    ASSERT_EQ(RunTr4mesh({"render", levelPath, "--mesh", "1", "--out", plain, "--size", "100x100"}).exitCode, 0);
    const ToolRun run = RunTr4mesh({"render", levelPath, "--mesh", "1", "--out", fitted, "--size", "100x100", "--fit"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage small(QString::fromStdString(plain));
    const QImage framed(QString::fromStdString(fitted));
    // The viewer's own camera shows the small square small; framed, it
    // spans much of the picture but not its edges.
    EXPECT_LT(GreenShare(small, 0, 100, 50), 0.1);
    EXPECT_GT(GreenShare(framed, 0, 100, 50), 0.3);
    EXPECT_EQ(framed.pixel(50, 50), kGreen32);
    EXPECT_EQ(framed.pixel(0, 50), kMagenta);
    EXPECT_EQ(framed.pixel(99, 50), kMagenta);
}

}  // namespace
