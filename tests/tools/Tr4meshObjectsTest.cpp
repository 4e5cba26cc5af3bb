// tr4mesh objects and render --object on a writer-made level with posed
// moveables.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <nlohmann/json.hpp>

#include "level/writer/AnimationRecords.h"
#include "level/writer/ObjectRecords.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using nlohmann::json;
using Axis = SingleAxisRotation::Axis;

// Object 20: two squares of 100 units, the second 200 units along x from the
// first. Frame 0 leaves them side by side; frame 1 turns the root a quarter
// about z, which hangs the second below the first (level y points down).
// Object 0 (the player) is drawn with object 8's meshes; object 9 has no
// animation; static 12 is mesh 2.
LevelDescription ObjectLevel() {
    LevelDescription level = OnePageLevel();
    // Meshes 0 and 1 are the two 100-unit squares, each reaching 50 from its centre, and mesh 2 is
    // a smaller square reaching 10; the bounds checks in the JSON test read these extents back.
    level.meshes = {FacingSquare(50), FacingSquare(50), FacingSquare(10)};
    // One tree entry gives an object's second mesh an offset of (200, 0, 0) from its first, so
    // object 20, with 50-unit half-widths, spans x -50 to 250.
    level.meshTrees = EncodeMeshTree({{0, 200, 0, 0}});
    // There are two frames with one rotation per mesh, and the root's z angle of 1024 is frame 1's
    // quarter turn. The trailing 12 is the same value as the animation's frameSize below.
    level.frames = EncodeFrames(
        {
            {.bounds = {}, .offset = {0, 0, 0}, .rotations = {SingleAxisRotation{Axis::Z, 0}, ThreeAxisRotation{}}},
            {.bounds = {}, .offset = {0, 0, 0}, .rotations = {SingleAxisRotation{Axis::Z, 1024}, ThreeAxisRotation{}}},
        },
        12);
    // This is the single animation, starting at frame offset 0. The range test expects object 20
    // to report 1 animation with 2 frames through it.
    level.animations = EncodeAnimations({{.frameOffset = 0, .frameRate = 1, .frameSize = 12}});
    // The report keeps this order as indices 0 to 3. Object 0 declares mesh 0, yet its report
    // lists mesh 2, which is object 8's. Object 9 uses tree 0 but no animation, so it reports 0
    // animations and its bounds come from the unposed tree.
    level.moveables = EncodeMoveables({
        {.objectID = 20, .numMeshes = 2, .startingMesh = 0, .meshTree = 0, .animation = 0},
        {.objectID = 0, .numMeshes = 1, .startingMesh = 0},
        {.objectID = 8, .numMeshes = 1, .startingMesh = 2},
        {.objectID = 9, .numMeshes = 2, .startingMesh = 1, .meshTree = 0},
    });
    // Static 12 points at mesh 2, and both report tests check that pairing.
    level.staticMeshes = EncodeStaticMeshes({{.id = 12, .mesh = 2}});
    return level;
}

class Tr4meshObjectsTest : public ::testing::Test {
protected:
    // Each test gets a fresh level file in its own scratch directory, and levelPath feeds every
    // command.
    void SetUp() override { levelPath = scratch.Write("objects.tr4", WriteLevelFile(ObjectLevel())); }

    // Renders at 201x201, so pixel 100 is the middle, with the extra options appended. The counter
    // gives each call its own PNG, so two renders in one test never share a file.
    QImage Render(const std::vector<std::string>& extra) {
        const std::string png = scratch.File("out" + std::to_string(++renders) + ".png");
        std::vector<std::string> args = {"render", levelPath, "--out", png, "--size", "201x201"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun run = RunTr4mesh(args);
        // EXPECT rather than ASSERT lets a failed run still return. Loading a PNG that was never
        // written yields a null image, which callers assert against.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QImage(QString::fromStdString(png));
    }

    ScratchDirectory scratch;
    std::string levelPath;
    int renders = 0;
};

TEST_F(Tr4meshObjectsTest, JsonListsEveryMoveableWithItsMeshesAnimationsAndFirstFrameBounds) {
    const ToolRun run = RunTr4mesh({"objects", levelPath, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json report = json::parse(run.out);
    ASSERT_EQ(report["moveables"].size(), 4u);
    const json& object = report["moveables"][0];
    EXPECT_EQ(object["objectID"], 20);
    EXPECT_EQ(object["numMeshes"], 2);
    EXPECT_EQ(object["meshes"], json({0, 1}));
    EXPECT_EQ(object["animations"], 1);
    // Frame 0 turns nothing, so mesh 0 covers x -50 to 50 and mesh 1, set 200 along, covers 150 to
    // 250. The y range is -50 to 50, and z stays 0 because the squares are flat.
    EXPECT_EQ(object["bounds"]["min"], json({-50, -50, 0}));
    EXPECT_EQ(object["bounds"]["max"], json({250, 50, 0}));
    EXPECT_EQ(report["moveables"][1]["meshes"], json({2}));  // the player in object 8's meshes
    EXPECT_EQ(report["moveables"][1]["bounds"]["max"], json({10, 10, 0}));
    EXPECT_EQ(report["moveables"][3]["animations"], 0);
    // Object 9 takes two meshes from index 1, so meshes 1 and 2. Posed by the tree alone, mesh 2
    // sits at x 200, so the box reaches x 200 + 10 = 210, while mesh 1 gives y 50.
    EXPECT_EQ(report["moveables"][3]["meshes"], json({1, 2}));
    EXPECT_EQ(report["moveables"][3]["bounds"]["max"], json({210, 50, 0}));  // unrotated tree
    EXPECT_EQ(report["statics"], json::parse(R"([{"id": 12, "mesh": 2}])"));
}

TEST_F(Tr4meshObjectsTest, TextListsTheSameObjects) {
    const ToolRun run = RunTr4mesh({"objects", levelPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The text form prints the same bounds as the JSON, with one decimal place.
    EXPECT_NE(run.out.find("moveable 20: 2 meshes [0 1], 1 animations, bounds (-50.0, -50.0, 0.0) to (250.0, 50.0, "
                           "0.0)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("static 12: mesh 2"), std::string::npos) << run.out;
}

// Green where a square is, magenta in the gap between the two; the camera
// looks at the centre of the assembled bounds.
TEST_F(Tr4meshObjectsTest, RenderPosesTheObjectInTheFrameAsked) {
    // Without --animation or --frame the object is drawn in frame 0; the second render asks for
    // frame 1 of animation 0.
    const QImage sideBySide = Render({"--object", "20"});
    const QImage hanging = Render({"--object", "20", "--animation", "0", "--frame", "1"});
    ASSERT_FALSE(sideBySide.isNull());
    ASSERT_FALSE(hanging.isNull());
    constexpr int kCentre = 100;
    constexpr int kApart = 24;  // 100 units from the centre at 1000 units' distance
    // The camera looks at x 100, the middle of -50 to 250, which falls in the gap from 50 to 150,
    // so the middle pixel is background. The square centres at x 0 and 200 lie 100 units either
    // side, 24 pixels out.
    EXPECT_EQ(sideBySide.pixel(kCentre, kCentre), kMagenta);
    EXPECT_EQ(sideBySide.pixel(kCentre - kApart, kCentre), kGreen32);
    EXPECT_EQ(sideBySide.pixel(kCentre + kApart, kCentre), kGreen32);
    EXPECT_EQ(sideBySide.pixel(kCentre, kCentre - kApart), kMagenta);
    // After the quarter turn, mesh 1 sits 200 units below mesh 0 rather than beside it. Green
    // therefore moves from left and right of centre to above and below it, and the sides become
    // background.
    EXPECT_EQ(hanging.pixel(kCentre, kCentre), kMagenta);
    EXPECT_EQ(hanging.pixel(kCentre, kCentre - kApart), kGreen32);
    EXPECT_EQ(hanging.pixel(kCentre, kCentre + kApart), kGreen32);
    EXPECT_EQ(hanging.pixel(kCentre - kApart, kCentre), kMagenta);
}

// --fit frames the posed object whole, centred, with a margin.
TEST_F(Tr4meshObjectsTest, FitFramesTheObjectWhole) {
    const QImage picture = Render({"--object", "20", "--fit"});
    ASSERT_FALSE(picture.isNull());
    // Each edge starts past the far side, so the first drawn pixel sets all four. Right stays -1
    // only if nothing was drawn, which the ASSERT below rules out before the edges are compared.
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != kMagenta) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0);
    // The drawn extent stays strictly inside on the left and right, because the margin leaves the
    // outermost columns as background.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, picture.width() - 1);
    EXPECT_GT(right - left, picture.width() / 2);  // 300 units wide: far larger than at 1000 units' distance
    // The integer midpoints of the drawn extent must lie within 2 pixels of the picture's middle,
    // both across and down.
    EXPECT_NEAR((left + right) / 2, picture.width() / 2, 2);
    EXPECT_NEAR((top + bottom) / 2, picture.height() / 2, 2);
}

TEST_F(Tr4meshObjectsTest, ObjectsAnimationsAndFramesOutOfRangeFailInOneLine) {
    // Every case aims at the same path and none may create it, so the existence check also catches
    // a file left behind by an earlier case.
    const std::string png = scratch.File("never.png");
    const struct {
        std::vector<std::string> args;
        const char* phrase;
    } kCases[] = {
        {{"--object", "77"}, "object 77 is not a moveable"},
        {{"--object", "20", "--animation", "1"}, "animation 1 is out of range: object 20 has 1 animations"},
        {{"--object", "20", "--frame", "2"}, "frame 2 is out of range: animation 0 of object 20 has 2 frames"},
        {{"--object", "9", "--frame", "1"}, "frame 1 is out of range"},
    };
    // Each case must exit with 1. Object 9 has no animation, so even frame 1 is out of range for
    // it, and only the start of its message is matched.
    for (const auto& c : kCases) {
        std::vector<std::string> args = {"render", levelPath, "--out", png};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTr4mesh(args);
        EXPECT_EQ(run.exitCode, 1) << c.phrase;
        EXPECT_NE(run.err.find(c.phrase), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(png)) << c.phrase;
    }
}

// These combinations exit with 2, unlike the range errors' 1: --object with --mesh, --frames with
// --object, and --frame with --mesh, whatever their values.
TEST_F(Tr4meshObjectsTest, MeshAndObjectOptionsDoNotMix) {
    const std::string png = scratch.File("never.png");
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
             {"--mesh", "0", "--object", "20"},
             {"--object", "20", "--frames", "3"},
             {"--mesh", "0", "--frame", "1"}}) {
        std::vector<std::string> args = {"render", levelPath, "--out", png};
        args.insert(args.end(), extra.begin(), extra.end());
        // Streaming extra.back() names the failing combination in the failure message.
        EXPECT_EQ(RunTr4mesh(args).exitCode, 2) << extra.back();
    }
}

TEST_F(Tr4meshObjectsTest, ExportWritesOneObjectToAFileAndEveryObjectIntoAFolder) {
    const std::string one = scratch.File("object20.glb");
    // A path ending in .glb is written as that single file.
    ToolRun run = RunTr4mesh({"export", levelPath, "--object", "20", "--out", one});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(std::filesystem::file_size(one), 0u);
    EXPECT_NE(run.out.find("exported 1 object to"), std::string::npos) << run.out;

    const std::string folder = scratch.File("objects");
    // Exporting --all-objects writes one file per moveable into the folder, named by objectID
    // padded to four digits, so all four objects of the level appear.
    run = RunTr4mesh({"export", levelPath, "--all-objects", "--out", folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"moveable_0000.glb", "moveable_0008.glb", "moveable_0009.glb", "moveable_0020.glb"}) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / name)) << name;
    }

    // A path that ends in '/' names a folder, made if it does not exist.
    const std::string newFolder = scratch.File("new") + "/";
    // The file inside the new folder takes the same moveable_ name that the all-objects export
    // uses.
    run = RunTr4mesh({"export", levelPath, "--object", "20", "--out", newFolder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(newFolder + "moveable_0020.glb"));

    // An unknown object fails with exit 1 and the same message that render gives.
    run = RunTr4mesh({"export", levelPath, "--object", "77", "--out", scratch.File("none.glb")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("object 77 is not a moveable"), std::string::npos) << run.err;
    // Mixing --object with --mesh is a usage error here too, with exit 2, whereas asking for obj
    // format for an object exits with 1.
    EXPECT_EQ(RunTr4mesh({"export", levelPath, "--object", "20", "--mesh", "0", "--out", one}).exitCode, 2);
    EXPECT_EQ(RunTr4mesh({"export", levelPath, "--object", "20", "--format", "obj", "--out", one}).exitCode, 1);
}

}  // namespace
