// The demo level written at build time: every mesh shows textured on the
// magenta background from the viewer's camera, at both texture depths.
#include <gtest/gtest.h>

#include <QImage>
#include <nlohmann/json.hpp>

#include "tests/scene/SceneTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

TEST(DemoLevelTest, EveryMeshRendersTexturedAtBothDepths) {
    ScratchDirectory scratch;
    const std::string demo = scratch.File("demo.tr4");
    const ToolRun written = RunProgram(TR4DEMO_PATH, {demo});
    ASSERT_EQ(written.exitCode, 0) << written.err;

    const ToolRun info = RunTr4mesh({"info", demo, "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const nlohmann::json report = nlohmann::json::parse(info.out);
    EXPECT_EQ(report["pageCount"], 3);
    const std::size_t meshCount = report["meshes"].size();
    EXPECT_GE(meshCount, 3u);

    for (std::size_t mesh = 0; mesh < meshCount; ++mesh) {
        for (const bool sixteenBit : {false, true}) {
            const std::string png = scratch.File("mesh.png");
            std::vector<std::string> args = {"render", demo, "--mesh", std::to_string(mesh), "--frames", "300",
                                             "--size", "120x120", "--out", png};
            if (sixteenBit) {
                args.push_back("--16bit");
            }
            const ToolRun run = RunTr4mesh(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const QImage image(QString::fromStdString(png));
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.pixel(0, 0), kMagenta) << mesh;
            EXPECT_NE(image.pixel(60, 60), kMagenta) << "mesh " << mesh << (sixteenBit ? " 16-bit" : " 32-bit");
        }
    }
}

// The signpost (the pyramid with the sign on its apex) is listed with both
// its animations and the two statics, and turning it changes the picture.
TEST(DemoLevelTest, TheSignpostTurnsBesideTwoStatics) {
    ScratchDirectory scratch;
    const std::string demo = scratch.File("demo.tr4");
    ASSERT_EQ(RunProgram(TR4DEMO_PATH, {demo}).exitCode, 0);
    const ToolRun objects = RunTr4mesh({"objects", demo, "--json"});
    ASSERT_EQ(objects.exitCode, 0) << objects.err;
    const nlohmann::json report = nlohmann::json::parse(objects.out);
    ASSERT_EQ(report["moveables"].size(), 1u) << objects.out;
    EXPECT_EQ(report["moveables"][0]["animations"], 2) << objects.out;
    EXPECT_EQ(report["statics"].size(), 2u) << objects.out;

    std::vector<QImage> frames;
    for (const char* frame : {"0", "15"}) {
        const std::string png = scratch.File(std::string("signpost") + frame + ".png");
        const ToolRun run = RunTr4mesh({"render", demo, "--object", "1", "--animation", "0", "--frame", frame, "--fit",
                                        "--size", "120x120", "--out", png});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        frames.emplace_back(QString::fromStdString(png));
        ASSERT_FALSE(frames.back().isNull());
    }
    EXPECT_NE(frames[0], frames[1]) << "a quarter turn of the sign shows";
}

// Two rooms side by side, the crate and the ball standing in the first and
// the signpost placed in the second, with nothing left out.
TEST(DemoLevelTest, TwoRoomsHoldTheStaticsAndTheSignpost) {
    ScratchDirectory scratch;
    const std::string demo = scratch.File("demo.tr4");
    ASSERT_EQ(RunProgram(TR4DEMO_PATH, {demo}).exitCode, 0);
    const ToolRun rooms = RunTr4mesh({"rooms", demo, "--json"});
    ASSERT_EQ(rooms.exitCode, 0) << rooms.err;
    const nlohmann::json report = nlohmann::json::parse(rooms.out);
    ASSERT_EQ(report["rooms"].size(), 2u) << rooms.out;
    EXPECT_EQ(report["rooms"][0]["statics"], 2);
    EXPECT_EQ(report["rooms"][1]["statics"], 0);
    EXPECT_EQ(report["rooms"][1]["doubleSided"], 1);
    for (const nlohmann::json& room : report["rooms"]) {
        EXPECT_GT(room["rectangles"].get<int>(), 0);
        EXPECT_GT(room["triangles"].get<int>(), 0);
    }
    ASSERT_EQ(report["items"].size(), 1u);
    EXPECT_EQ(report["items"][0]["objectID"], 1);
    EXPECT_EQ(report["items"][0]["room"], 1);
    for (const auto& [kind, count] : report["skipped"].items()) {
        EXPECT_EQ(count, 0) << kind;
    }
    // Every single-sided face shows its front to the inside of its room.
    const std::string bytes = ReadWholeFile(demo);
    const BuiltScene built(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    for (const SceneRoom& room : built.scene.rooms) {
        EXPECT_EQ(FacesTurnedAway(room, RoomMiddle(room)), 0u);
    }
}

TEST(DemoLevelTest, WithoutAnOutputPathItFails) {
    const ToolRun run = RunProgram(TR4DEMO_PATH, {});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.ErrorLines().size(), 1u) << run.err;
}

}  // namespace
