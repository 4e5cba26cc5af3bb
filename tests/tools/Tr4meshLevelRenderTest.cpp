// tr4mesh render --level: the level as a place, whole or one room, framed
// or seen from above.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>

#include "level/writer/RoomRecords.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// There is one colour per room and per page, and the tests tell rooms apart by which colour a
// pixel shows.
constexpr uint32_t kRoomColours[] = {0xFFC86432u, 0xFF30A050u};

// Room 0: a floor 1024 square at origin (0, 0); room 1: one of the second
// colour at origin (8192, 4096). Vertex light 16 shows each as it is.
LevelDescription TwoRoomLevel() {
    LevelDescription level;
    for (uint16_t r = 0; r < 2; ++r) {
        // Each room gets its own page in both texel stores, with the 16-bit page converted from
        // the same colour.
        AppendSolidTile(level.textiles32, 4, kRoomColours[r]);
        AppendSolidTile(level.textiles16, 2, ToA1R5G5B5(kRoomColours[r]));
        ObjectTextureDescription whole;
        whole.tile = r;
        // Corners running from 0 to 255 on both axes span the whole page, so every sampled texel
        // is that page's one colour.
        whole.corners = {{{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}}};
        level.objectTextures.push_back(whole);
        RoomGeometryDescription room;
        // Room 1's origin is offset by 8192 in x and 4096 in z, so the two floors lie apart and a
        // view framing one room need not take in the other.
        room.info = {.x = 8192 * r, .z = 4096 * r, .yBottom = 0, .yTop = -1024};
        room.vertices = {{{0, 0, 0}}, {{0, 0, 1024}}, {{1024, 0, 1024}}, {{1024, 0, 0}}};
        // One rectangle per room, textured with that room's object texture, makes two triangles
        // per room and four in all, as the render summary expects.
        room.rectangles = {{{0, 1, 2, 3}, r, false}};
        level.rooms.push_back(EncodeRoom(room));
    }
    return level;
}

// Light 16 modulated twice shows a texel at 256/255 of itself.
bool Shows(QRgb pixel, uint32_t colour) {
    return std::abs(qRed(pixel) - qRed(colour)) <= 1 && std::abs(qGreen(pixel) - qGreen(colour)) <= 1 &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= 1;
}

int CountShowing(const QImage& image, uint32_t colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += Shows(image.pixel(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

class Tr4meshLevelRenderTest : public ::testing::Test {
protected:
    void SetUp() override { levelPath = scratch.Write("rooms.tr4", WriteLevelFile(TwoRoomLevel())); }

    // The counter gives every call a new file name, so a run that writes nothing cannot pass by
    // reading an earlier picture. In that case the loaded QImage is null.
    QImage Render(const std::vector<std::string>& extra, ToolRun& run) {
        const std::string png = scratch.File("out" + std::to_string(++renders) + ".png");
        std::vector<std::string> args = {"render", levelPath, "--level", "--out", png, "--size", "64x48"};
        args.insert(args.end(), extra.begin(), extra.end());
        run = RunTr4mesh(args);
        return QImage(QString::fromStdString(png));
    }

    ScratchDirectory scratch;
    std::string levelPath;
    int renders = 0;
};

TEST_F(Tr4meshLevelRenderTest, WholeLevelShowsEveryRoom) {
    ToolRun run;
    const QImage image = Render({}, run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(image.size(), QSize(64, 48));
    EXPECT_GT(CountShowing(image, kRoomColours[0]), 0);
    EXPECT_GT(CountShowing(image, kRoomColours[1]), 0);
    // The corner pixel lies off both floors and shows the background unchanged.
    EXPECT_EQ(image.pixel(0, 0), kMagenta);
    EXPECT_NE(run.out.find("level, 2 rooms, 4 triangles"), std::string::npos) << run.out;
}

// One room from above fills the middle of the picture; the other is not
// drawn at all.
TEST_F(Tr4meshLevelRenderTest, OneRoomFromAboveIsFramedAlone) {
    for (uint32_t r = 0; r < 2; ++r) {
        ToolRun run;
        const QImage image = Render({"--room", std::to_string(r), "--top"}, run);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The centre pixel and (12, 6) are expected on the square floor. (2, 24) near the left
        // edge is expected outside it, since the square sits in a wider 64×48 frame.
        EXPECT_TRUE(Shows(image.pixel(32, 24), kRoomColours[r])) << r;
        EXPECT_TRUE(Shows(image.pixel(12, 6), kRoomColours[r])) << r;
        EXPECT_EQ(image.pixel(2, 24), kMagenta) << r;
        EXPECT_EQ(CountShowing(image, kRoomColours[1 - r]), 0) << r;
        EXPECT_NE(run.out.find("room " + std::to_string(r) + " from above, 1 room"), std::string::npos) << run.out;
    }
}

TEST_F(Tr4meshLevelRenderTest, RoomsThatCannotBeDrawnAreNamed) {
    ToolRun run;
    Render({"--room", "2"}, run);
    // Index 2 is one past the level's two rooms, so it is refused with exit code 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("room 2 is out of range: " + levelPath + " holds 2 rooms"), std::string::npos) << run.err;

    // Reassigning levelPath makes the next Render call use a level that has no rooms.
    levelPath = scratch.Write("bare.tr4", WriteLevelFile(OnePageLevel()));
    Render({}, run);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(levelPath + " holds no rooms"), std::string::npos) << run.err;
}

TEST_F(Tr4meshLevelRenderTest, RoomAndTopNeedLevelAndLevelExcludesMesh) {
    const std::vector<std::vector<std::string>> kArguments = {
        {"render", levelPath, "--room", "0", "--mesh", "0", "--out", scratch.File("a.png")},
        {"render", levelPath, "--top", "--mesh", "0", "--out", scratch.File("b.png")},
        {"render", levelPath, "--level", "--mesh", "0", "--out", scratch.File("c.png")},
    };
    for (const auto& args : kArguments) {
        const ToolRun run = RunTr4mesh(args);
        // args[2] is the first option, which names the case in a failure message. Exit code 2
        // marks a rejected command line.
        EXPECT_EQ(run.exitCode, 2) << args[2] << ": " << run.err;
    }
}

}  // namespace
