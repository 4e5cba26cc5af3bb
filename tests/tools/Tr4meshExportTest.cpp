// tr4mesh export: files per mesh, names, formats, notes and exit codes; the
// level as one scene.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scene/SceneFixture.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh scratch directory and a level holding three meshes, so mesh indices 0 to
// 2 are valid and 3 is not.
class Tr4meshExportTest : public ::testing::Test {
protected:
    // Mesh 0 and 2 are squares; mesh 1 has no faces.
    void SetUp() override {
        LevelDescription level = OnePageLevel();
        // The empty MeshDescription in the middle gives --all one mesh to skip, while the meshes
        // on either side of it still export.
        level.meshes = {FacingSquare(150), MeshDescription{}, FacingSquare(64)};
        levelPath = scratch.Write("squares.tr4", WriteLevelFile(level));
    }

    // Names come back sorted because directory_iterator yields entries in no set order, and the
    // tests compare against sorted literal lists.
    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory scratch;
    std::string levelPath;
};

TEST_F(Tr4meshExportTest, AllWritesOneFilePerMeshWithFacesAndNotesTheOthers) {
    const std::string folder = scratch.File("out");
    // The out folder does not exist before this run, so --all has to create it.
    const ToolRun run = RunTr4mesh({"export", levelPath, "--all", "--out", folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Output names carry the mesh index padded to four digits. Index 1 is absent because that mesh
    // has no faces.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"objeto_0000.glb", "objeto_0002.glb"}));
    EXPECT_EQ(run.out, "exported 2 meshes to " + folder + " (1 without faces skipped, 0 failed)\n");
    // stderr is not a terminal here: plain lines, one per mesh.
    const std::vector<std::string> lines = run.ErrorLines();
    // Three lines are expected: the skip note and one "wrote" line for each of the two exported
    // meshes.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_NE(run.err.find("tr4mesh: skipped: Objeto:1 has no faces\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("wrote " + folder + "/objeto_0002.glb\n"), std::string::npos) << run.err;
}

TEST_F(Tr4meshExportTest, FormatsWriteTheirCompanionFiles) {
    // Each expected list is in sorted order to match Entries. glb is one file, gltf adds a .bin
    // and a page picture, and obj adds a .mtl and the picture.
    const struct {
        const char* format;
        std::vector<std::string> files;
    } cases[] = {
        {"glb", {"one.glb"}},
        {"gltf", {"one.bin", "one.gltf", "one_page0.png"}},
        {"obj", {"one.mtl", "one.obj", "one_page0.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // Each format gets its own folder, so one case's companion files never show up in another
        // case's listing.
        const std::string folder = scratch.File(std::string("f-") + c.format);
        fs::create_directories(folder);
        const std::string file = folder + "/one." + c.format;
        const ToolRun run = RunTr4mesh({"export", levelPath, "--mesh", "0", "--out", file, "--format", c.format});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Entries(folder), c.files);
    }
    // With --atlas the picture is the atlas.
    const std::string folder = scratch.File("atlas");
    fs::create_directories(folder);
    // Here --out names an existing folder rather than a file. The file names therefore come from
    // the mesh index, and the picture is named _atlas instead of _page0.
    const ToolRun run =
        RunTr4mesh({"export", levelPath, "--mesh", "2", "--out", folder, "--format", "obj", "--atlas"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Entries(folder),
              (std::vector<std::string>{"objeto_0002.mtl", "objeto_0002.obj", "objeto_0002_atlas.png"}));
}

// A path that ends in '/' names a folder, made as --all makes its folder.
TEST_F(Tr4meshExportTest, OneMeshGoesIntoAFolderThatDoesNotExistYet) {
    // Two levels of this path are missing, so the tool has to create the parent folders as well.
    const std::string folder = scratch.File("new/deeper") + "/";
    const ToolRun run = RunTr4mesh({"export", levelPath, "--mesh", "2", "--out", folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"objeto_0002.glb"});
}

TEST_F(Tr4meshExportTest, ErrorsAndExitCodes) {
    // One out path serves every case, since each run is expected to stop with an error.
    const std::string out = scratch.File("x");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"export", levelPath, "--out", out}, 2, "export needs --mesh N or --all"},
        {{"export", levelPath, "--all", "--mesh", "0", "--out", out}, 2, "excludes"},
        {{"export", levelPath, "--all", "--out", out, "--format", "fbx"}, 2, "fbx"},
        {{"export", levelPath, "--all", "--out", out, "--scale", "0"}, 2, "scale"},
        {{"export", levelPath, "--mesh", "3", "--out", out}, 1, "mesh 3 is out of range"},
        {{"export", scratch.File("none.tr4"), "--all", "--out", out}, 1, "no such file"},
        {{"export", levelPath, "--level", "--mesh", "0", "--out", out}, 2, "excludes"},
        {{"export", levelPath, "--all", "--no-items", "--out", out}, 2, "requires"},
        {{"export", levelPath, "--level", "--out", out, "--format", "obj"}, 1, "glTF only"},
    };
    // Exit code 2 marks a command line the tool rejects outright. Exit code 1 marks a well-formed
    // request that the level or the file system cannot meet, such as mesh 3 when only 0 to 2
    // exist, or --level with obj.
    for (const auto& c : cases) {
        // The last argument is traced because it tells most of the cases apart.
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        const ToolRun run = RunTr4mesh(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(Tr4meshExportTest, ADamagedLevelExportsWhatCanBeReadAndExitsWith3) {
    LevelDescription level = OnePageLevel();
    level.meshes = {FacingSquare(150)};
    // The Textiles16 chunk declares the size of five 256×256 pages at two bytes each, which does
    // not match what is written. The test expects mesh 0 to be exported anyway, with exit code 3
    // marking the partial result.
    level.chunks[static_cast<int>(Chunk::Textiles16)].declaredSize = 5 * 256 * 256 * 2;
    const std::string damaged = scratch.Write("damaged.tr4", WriteLevelFile(level));
    const std::string folder = scratch.File("damaged");
    const ToolRun run = RunTr4mesh({"export", damaged, "--all", "--out", folder});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"objeto_0000.glb"});
    EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
}

// The scene fixture draws rooms 0 and 1 (room 2 is room 0's alternate),
// with two statics and three items; one item whose moveable is missing is
// left out and said so.
TEST_F(Tr4meshExportTest, LevelWritesOneSceneAndSaysWhatItHoldsAndLeftOut) {
    SceneFixture fixture;
    // An objectID of 99 matches no moveable, so this added item is the one the stderr note counts.
    // The item count stays at three in every case.
    fixture.items.push_back({.objectID = 99, .room = 1, .x = 3100, .y = 0, .z = 2100});
    const std::string path = scratch.Write("rooms.tr4", WriteLevelFile(fixture.Level()));
    const struct {
        std::vector<std::string> flags;
        std::string counts;
    } cases[] = {
        {{}, "2 rooms, 2 statics, 3 items"},
        {{"--no-statics"}, "2 rooms, 0 statics, 3 items"},
        {{"--no-items", "--no-statics", "--atlas"}, "2 rooms, 0 statics, 0 items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        // flags.size() is 0, 1 and 3 across the cases, so each run writes into its own folder.
        const std::string folder = scratch.File("level-" + std::to_string(c.flags.size()));
        fs::create_directories(folder);
        const std::string file = folder + "/level.glb";
        std::vector<std::string> args = {"export", path, "--level", "--out", file};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const ToolRun run = RunTr4mesh(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "exported the level (" + c.counts + ") to " + file + "\n");
        // The note is expected even with --no-items, and it is the only stderr output.
        EXPECT_EQ(run.err, "tr4mesh: left out items whose objectID has no moveable: 1\n");
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"level.glb"});
    }
}

}  // namespace
