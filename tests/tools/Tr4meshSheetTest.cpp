// tr4mesh sheet and render --fit: meshes framed whole and centred.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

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
