// What the panel shows after a click and K frames is, pixel for pixel, what
// `tr4mesh render` draws for the same level, mesh and number of frames.
#include <QImage>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/Main.h"
#include "level/writer/LevelWriter.h"
#include "tests/app/AppTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 40;

// Renders mesh of the level with the command-line tool after the frames; a
// null image when the tool failed or its picture could not be read. The
// picture's name carries the process id: these tests run side by side, and
// two of them render mesh 0.
QImage ToolPicture(int mesh, const std::string& levelPath = TR4_DEMO_LEVEL, int frames = kFrames) {
    const fs::path out = fs::temp_directory_path() / ("viewer-matches-tool-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(mesh) + ".png");
    const std::string command = std::string(TR4MESH_PATH) + " render " + levelPath + " --mesh " +
                                std::to_string(mesh) + " --frames " + std::to_string(frames) + " --out " +
                                out.string() + " > /dev/null";
    if (std::system(command.c_str()) != 0) {
        return QImage();
    }
    QImage picture(QString::fromStdString(out.string()));
    fs::remove(out);
    return picture.convertToFormat(QImage::Format_RGB32);
}

class ViewerMatchesToolTest : public MainWindowTest {
protected:
    // Opens the level, clicks the mesh, restarts the spin and runs the
    // frames; returns the panel's last frame.
    QImage PanelPicture(int mesh, const std::string& levelPath = TR4_DEMO_LEVEL, int frames = kFrames) {
        OpenDialogAnswer answer(levelPath);
        Form1->Open1->Click();
        ClickListBox(*Form1->ListBox1, mesh);
        Settle();  // the click's repaints run frames of their own
        spinAngle = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Application->HandleMessage();
        }
        EXPECT_EQ(spinAngle, SpinAfterFrames(0.0f, frames)) << "a frame more or less than asked for ran";
        return Form1->Panel1->LastFrame().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(ViewerMatchesToolTest, EveryDemoMeshLooksTheSameInThePanelAndFromTheTool) {
    for (int mesh = 0; mesh < 4; ++mesh) {
        SCOPED_TRACE("mesh " + std::to_string(mesh));
        const QImage tool = ToolPicture(mesh);
        ASSERT_FALSE(tool.isNull()) << "tr4mesh render failed, or its picture could not be read";
        const QImage panel = PanelPicture(mesh);
        ASSERT_EQ(panel.size(), tool.size());
        EXPECT_TRUE(panel == tool) << "the panel and the tool show different pixels";
    }
}

// The same picture worked out by hand, without the viewer's helpers: a
// 400 x 400 square around its mesh's origin, turned by the spin angle a about
// the vertical axis and seen from 1000 units along +z through a 45-degree
// projection of aspect 1 on the 337 x 377 panel. Its corner (x, y, 0) lies at
// (x cos a, -y, -x sin a) in the world (level y points down), which is
// (-x cos a, -y) across and 1000 + x sin a deep from the camera (+x shows on
// the left), and then on the panel at the centre plus (across / deep) times
// half the panel's size / tan(pi / 8).
struct PanelPoint {
    double x, y;
};

PanelPoint CornerOnPanel(double x, double y, double angle) {
    const double scale = 1.0 / std::tan(std::numbers::pi / 8.0);
    const double deep = 1000.0 + x * std::sin(angle);
    return {337 / 2.0 + (-x * std::cos(angle) / deep) * scale * 337 / 2.0,
            377 / 2.0 - (-y / deep) * scale * 377 / 2.0};
}

// How far p lies inside the convex outline (negative: outside), measured to
// the nearest edge line; the corners may go round either way.
double DepthInside(const std::vector<PanelPoint>& corners, PanelPoint p) {
    auto side = [](PanelPoint a, PanelPoint b, PanelPoint q) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        return (dx * (q.y - a.y) - dy * (q.x - a.x)) / std::hypot(dx, dy);
    };
    const double orientation = side(corners[0], corners[1], corners[2]) > 0 ? 1.0 : -1.0;
    double depth = INFINITY;
    for (size_t i = 0; i < corners.size(); ++i) {
        depth = std::min(depth, orientation * side(corners[i], corners[(i + 1) % corners.size()], p));
    }
    return depth;
}

TEST_F(ViewerMatchesToolTest, ATurnedSquareCoversThePanelWhereTheCameraAndProjectionPutIt) {
    constexpr QRgb kMagenta = 0xFFFF00FFu;
    constexpr QRgb kTile = 0xFF3060A0u;
    constexpr int kTurnFrames = 600;
    LevelDescription description;
    AppendSolidTile(description.textiles32, 4, kTile);
    AppendSolidTile(description.textiles16, 2, 0xF800);
    ObjectTextureDescription whole;
    whole.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
    description.objectTextures.push_back(whole);
    MeshDescription square;
    square.vertices = {{-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}};
    square.quads = {{{0, 1, 2, 3}, 0}};
    description.meshes.push_back(square);
    TemporaryFile file(WriteLevelFile(description));

    const double angle = SpinAfterFrames(0.0f, kTurnFrames);
    std::vector<PanelPoint> outline;
    for (const auto& [x, y] : {std::pair{-200, -200}, {200, -200}, {200, 200}, {-200, 200}}) {
        outline.push_back(CornerOnPanel(x, y, angle));
    }

    const QImage pictures[] = {ToolPicture(0, file.path(), kTurnFrames), PanelPicture(0, file.path(), kTurnFrames)};
    const char* const names[] = {"tr4mesh render", "panel"};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(names[p]);
        const QImage& picture = pictures[p];
        ASSERT_EQ(picture.size(), QSize(337, 377));
        int inside = 0, outside = 0, wrong = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const double depth = DepthInside(outline, {x + 0.5, y + 0.5});
                if (std::abs(depth) < 1.0) {
                    continue;  // within a pixel of the outline
                }
                const QRgb expected = depth > 0 ? kTile : kMagenta;
                (depth > 0 ? inside : outside) += 1;
                if (picture.pixel(x, y) != expected && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << picture.pixel(x, y)
                                  << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(inside, 10000);
        EXPECT_GT(outside, 10000);
    }
}

}  // namespace
