// tr4mesh on bad input: every failure is one line on stderr and a non-zero
// exit status, never a crash; a damaged file is still listed as far as it
// could be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/tools/ToolTestSupport.h"

namespace {

using nlohmann::json;

// These are the exit statuses the tests expect: 1 for a file that cannot be opened, read,
// allocated for or written, 2 for bad arguments, and 3 for a file read only in part.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Status 3 is also given when a damaged file's mesh was still rendered and the picture written, so
// it marks damage, not a missing output.
constexpr int kDamaged = 3;

// Every test starts with a good two-mesh level in the scratch folder and a picture path that
// nothing has written yet, so a failing run can be checked for leaving no file behind.
class Tr4meshErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LevelDescription level = OnePageLevel();
        level.meshes = {FacingSquare(150), FacingSquare(80)};
        levelPath = scratch.Write("good.tr4", WriteLevelFile(level));
        png = scratch.File("picture.png");
    }

    // One line on stderr naming the problem, the given status, no picture.
    void ExpectOneLineFailure(const ToolRun& run, int exitCode, const std::string& phrase,
                              const std::string& context) {
        // The context and the whole of stderr go into each message, so one failing case among many
        // can be told apart.
        EXPECT_EQ(run.exitCode, exitCode) << context << "\n" << run.err;
        const std::vector<std::string> lines = run.ErrorLines();
        // A fatal failure here returns only from this helper; the calling test's next checks still
        // run.
        ASSERT_EQ(lines.size(), 1u) << context << "\n" << run.err;
        // rfind starting at position 0 can only match at the very start, so this checks that the
        // line begins with the tool's prefix.
        EXPECT_EQ(lines[0].rfind("tr4mesh: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(phrase), std::string::npos) << context << ": " << lines[0];
    }

    ScratchDirectory scratch;
    std::string levelPath;
    std::string png;
};

TEST_F(Tr4meshErrorsTest, BadArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        // phrase is what the single error line must contain: the unknown word, or the option that
        // is missing or malformed. 99999999999 does not fit in 32 bits, and a frame count of 0 is
        // refused just like one that is not a number.
        const char* phrase;
    } kCases[] = {
        {{}, "command is required"},
        {{"frob"}, "frob"},
        {{"info"}, "FILE is required"},
        {{"info", levelPath, "--bogus"}, "--bogus"},
        {{"render", levelPath, "--out", png}, "--mesh"},
        {{"render", levelPath, "--mesh", "0"}, "--out"},
        {{"render", levelPath, "--mesh", "abc", "--out", png}, "--mesh"},
        {{"render", levelPath, "--mesh", "99999999999", "--out", png}, "--mesh"},
        {{"render", levelPath, "--mesh", "0", "--out", png, "--frames", "0"}, "--frames"},
        {{"render", levelPath, "--mesh", "0", "--out", png, "--frames", "x"}, "--frames"},
    };
    for (const auto& c : kCases) {
        std::string context;
        for (const std::string& arg : c.args) {
            context += arg + " ";
        }
        ExpectOneLineFailure(RunTr4mesh(c.args), kUsage, c.phrase, context);
        // No usage error may leave a picture behind.
        EXPECT_FALSE(std::filesystem::exists(png)) << context;
    }
}

TEST_F(Tr4meshErrorsTest, MalformedSizeIsAUsageError) {
    // The rejected forms cover a zero or missing side, a side over 4096, extra separators, spaces,
    // negatives, an empty string and a number past 32 bits.
    for (const char* size : {"0x10", "10x0", "10x", "x10", "10x10x", "4097x1", "1x4097", "abc", "-5x5", "5x-5",
                             "5 x5", "5x5 ", "", "0x0", "99999999999x1"}) {
        const ToolRun run = RunTr4mesh({"render", levelPath, "--mesh", "0", "--out", png, "--size", size});
        ExpectOneLineFailure(run, kUsage, "--size", std::string("size '") + size + "'");
        EXPECT_FALSE(std::filesystem::exists(png)) << size;
    }
}

// The documented largest side works; one more, or 0, is a usage error.
TEST_F(Tr4meshErrorsTest, SizeTakesSidesUpTo4096) {
    const ToolRun widest = RunTr4mesh({"render", levelPath, "--mesh", "0", "--out", png, "--size", "4096x1"});
    EXPECT_EQ(widest.exitCode, 0) << widest.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    const ToolRun tallest = RunTr4mesh({"render", levelPath, "--mesh", "0", "--out", png, "--size", "1x4096"});
    EXPECT_EQ(tallest.exitCode, 0) << tallest.err;
    // The picture written by the valid runs is removed, so the no-picture check below means
    // something.
    std::filesystem::remove(png);
    for (const char* size : {"4097x1", "0x1"}) {
        ExpectOneLineFailure(RunTr4mesh({"render", levelPath, "--mesh", "0", "--out", png, "--size", size}), kUsage,
                             "--size", size);
        EXPECT_FALSE(std::filesystem::exists(png)) << size;
    }
}

TEST_F(Tr4meshErrorsTest, FilesThatCannotBeOpenedFail) {
    const std::string missing = scratch.File("missing.tr4");
    const std::string directory = scratch.File("folder.tr4");
    // A directory under a level name exists but is not a regular file, so it fails differently
    // from a missing path. Both info and render must give status 1.
    std::filesystem::create_directory(directory);
    const struct {
        std::string path;
        const char* phrase;
    } kCases[] = {{missing, "no such file"}, {directory, "not a regular file"}};
    for (const auto& c : kCases) {
        ExpectOneLineFailure(RunTr4mesh({"info", c.path}), kFailed, c.phrase, "info " + c.path);
        ExpectOneLineFailure(RunTr4mesh({"render", c.path, "--mesh", "0", "--out", png}), kFailed, c.phrase,
                             "render " + c.path);
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST_F(Tr4meshErrorsTest, UnreadableFileFails) {
    // Root bypasses file permissions, so an unreadable file cannot be made and the test is
    // skipped.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    // perms::none clears every permission bit on the good level.
    std::filesystem::permissions(levelPath, std::filesystem::perms::none);
    ExpectOneLineFailure(RunTr4mesh({"info", levelPath}), kFailed, "not readable", "info");
}

TEST_F(Tr4meshErrorsTest, MeshOutOfRangeFails) {
    // 2 is one past the last of the two meshes, -1 is below zero, and 2147483647 is the largest
    // 32-bit int. All three parse as numbers and fail against the count the file holds, with
    // status 1, unlike the usage errors above.
    for (const char* mesh : {"2", "-1", "2147483647"}) {
        const ToolRun run = RunTr4mesh({"render", levelPath, "--mesh", mesh, "--out", png});
        ExpectOneLineFailure(run, kFailed, "holds 2 meshes", std::string("mesh ") + mesh);
        EXPECT_FALSE(std::filesystem::exists(png)) << mesh;
    }
}

TEST_F(Tr4meshErrorsTest, PictureThatCannotBeWrittenFails) {
    // The level is good and only the parent folder is missing, so the failure can only come from
    // writing the picture.
    const std::string intoNowhere = scratch.File("no-such-folder/picture.png");
    ExpectOneLineFailure(RunTr4mesh({"render", levelPath, "--mesh", "0", "--out", intoNowhere}), kFailed,
                         "cannot write", "render");
}

// Damaged files made by the writer: what could be read is still listed, and
// one line names the damage.
TEST_F(Tr4meshErrorsTest, DamagedFilesAreListedAndReported) {
    LevelDescription good = OnePageLevel();
    good.meshes = {FacingSquare(150), FacingSquare(80)};
    const std::vector<uint8_t> image = WriteLevelFile(good);
    const LevelFileLayout layout = DescribeLevelFile(good);
    // These offsets fall halfway between the start of chunk 0's data and chunk 1's header, and
    // halfway from chunk 3's data to the numSamples offset. A cut there lands inside a compressed
    // stream rather than on a boundary.
    const std::size_t insideTiles = (layout.chunkData[0] + layout.chunkHeader[1]) / 2;
    const std::size_t insideLevelData = (layout.chunkData[3] + layout.numSamples) / 2;

    LevelDescription corruptTiles = good;
    corruptTiles.chunks[static_cast<int>(Chunk::Textiles32)].corruptStream = true;
    LevelDescription corruptLevelData = good;
    corruptLevelData.chunks[static_cast<int>(Chunk::LevelData)].corruptStream = true;
    LevelDescription meshDataPastEnd = good;
    meshDataPastEnd.countOverrides[LevelCount::MeshData] = 1000000;
    LevelDescription cutLevelData = good;
    cutLevelData.levelDataCut = 40;
    LevelDescription cutObjectTextures = good;
    // This cut is set back from the end of the block by a fixed byte span and 20 more. The
    // expected phrase of its case places it inside the object textures.
    cutObjectTextures.levelDataCut = EncodeLevelData(good).size() - (4 + 4 + 2 + 740 + 4 + 4 + 6) - 20;
    LevelDescription damagedMesh = good;
    // A vertex count of 0x7FFF cannot fit in what remains of the mesh data, so the last mesh is
    // dropped and one mesh remains.
    damagedMesh.meshes[1].countOverrides[MeshCount::Vertices] = 0x7FFF;

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // meshes is how many meshes the JSON report still lists: 2 when only the tile pages were
        // lost, 1 when the last mesh was dropped, and 0 when the cut or damage reaches the level
        // data.
        std::size_t meshes;
        const char* phrase;
    } kCases[] = {
        {"cut inside the tiles", CutLevelFile(image, insideTiles), 0, "chunk textiles32 does not inflate"},
        {"cut inside the level data", CutLevelFile(image, insideLevelData), 0, "chunk levelData does not inflate"},
        {"ending where the level data begins", CutLevelFile(image, layout.chunkHeader[3]), 0,
         "no level data, cut at chunk levelData"},
        {"corrupt 32-bit tiles", WriteLevelFile(corruptTiles), 2, "chunk textiles32 does not inflate"},
        {"corrupt level data", WriteLevelFile(corruptLevelData), 0, "chunk levelData does not inflate"},
        {"mesh data past the block", WriteLevelFile(meshDataPastEnd), 0, "level data ends in the mesh data"},
        {"level data cut inside the meshes", WriteLevelFile(cutLevelData), 0, "level data ends in the mesh data"},
        {"level data cut inside the object textures", WriteLevelFile(cutObjectTextures), 2,
         "level data ends in the object textures"},
        {"damaged vertex count of the last mesh", WriteLevelFile(damagedMesh), 1,
         "mesh 1 does not fit in the mesh data and is dropped"},
    };
    for (const auto& c : kCases) {
        const std::string path = scratch.Write("damaged.tr4", c.bytes);
        const ToolRun run = RunTr4mesh({"info", path, "--json"});
        ExpectOneLineFailure(run, kDamaged, c.phrase, c.name);
        EXPECT_NE(run.err.find("damaged"), std::string::npos) << c.name;
        // With exceptions turned off, parse returns a discarded value instead of throwing, so bad
        // JSON becomes a test failure rather than an exception.
        const json report = json::parse(run.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << c.name << "\n" << run.out;
        EXPECT_EQ(report["meshes"].size(), c.meshes) << c.name;
        // Every case, even the one cut inside the tiles, must still report the file's four version
        // bytes.
        EXPECT_EQ(report["version"], json({'T', 'R', '4', 0})) << c.name;
        // Each entry names what was cut and where; the message repeats them.
        ASSERT_TRUE(report["damage"].is_array()) << c.name;
        ASSERT_FALSE(report["damage"].empty()) << c.name;
        for (const json& entry : report["damage"]) {
            EXPECT_FALSE(entry["kind"].get<std::string>().empty()) << c.name;
            EXPECT_FALSE(entry["where"].get<std::string>().empty()) << c.name;
            EXPECT_NE(run.err.find(entry["text"].get<std::string>()), std::string::npos) << c.name;
        }
        // The first entry must be the damage named by the phrase; later entries may add more.
        EXPECT_NE(report["damage"][0]["text"].get<std::string>().find(c.phrase), std::string::npos) << c.name;

        const ToolRun text = RunTr4mesh({"info", path});
        EXPECT_EQ(text.exitCode, kDamaged) << c.name;
        // Without --json the text report carries a line of its own, 'damage: N', where N equals
        // the number of JSON entries, and it repeats the phrase.
        EXPECT_NE(text.out.find("\ndamage: " + std::to_string(report["damage"].size()) + "\n"), std::string::npos)
            << c.name << "\n" << text.out;
        EXPECT_NE(text.out.find(c.phrase), std::string::npos) << c.name << "\n" << text.out;
    }
}

// A damaged file whose mesh survived is still rendered (untextured when its
// page was lost); one whose mesh was lost names the damage with the range.
TEST_F(Tr4meshErrorsTest, RenderOnDamagedFiles) {
    LevelDescription corruptTiles = OnePageLevel();
    corruptTiles.meshes = {FacingSquare(150)};
    // Corrupt 32-bit tiles leave the mesh readable but lose its page. render still writes a
    // picture, yet exits with 3.
    corruptTiles.chunks[static_cast<int>(Chunk::Textiles32)].corruptStream = true;
    const std::string survived = scratch.Write("tiles.tr4", WriteLevelFile(corruptTiles));
    ExpectOneLineFailure(RunTr4mesh({"render", survived, "--mesh", "0", "--out", png}), kDamaged, "damaged",
                         "corrupt tiles");
    EXPECT_TRUE(std::filesystem::exists(png));

    // The damage is named first, and the lost mesh after it, on one line.
    const std::string lost = scratch.Write("cut.tr4", CutLevelFile(WriteLevelFile(corruptTiles), 100));
    const ToolRun run = RunTr4mesh({"render", lost, "--mesh", "0", "--out", scratch.File("lost.png")});
    ExpectOneLineFailure(run, kDamaged, "damaged: chunk textiles32 does not inflate", "cut file");
    EXPECT_NE(run.err.find("mesh 0 is out of range"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.File("lost.png")));
}

// A level cut anywhere in its level-data block exits 3 naming the part it
// ran out in; the whole level, and one whose mesh-data count is raised by
// 0x80000000 (the same words in 32-bit byte counts), exit 0.
TEST_F(Tr4meshErrorsTest, LevelDataCutsAreDamageAndWholeLevelsAreNot) {
    LevelDescription good = OnePageLevel();
    good.meshes = {FacingSquare(150), FacingSquare(80)};
    const std::size_t blockSize = EncodeLevelData(good).size();
    // The cuts fall at the very start, 20 bytes in, halfway, 300 bytes before the end and one byte
    // short. Each one must be reported as running out in some part, so the phrase stops at 'ends
    // in the '.
    for (std::size_t cut : {std::size_t{0}, std::size_t{20}, blockSize / 2, blockSize - 300, blockSize - 1}) {
        LevelDescription cutLevel = good;
        cutLevel.levelDataCut = cut;
        const std::string path = scratch.Write("cut.tr4", WriteLevelFile(cutLevel));
        const std::string context = "cut at " + std::to_string(cut);
        ExpectOneLineFailure(RunTr4mesh({"info", path}), kDamaged, "damaged: level data ends in the ", context);
        ExpectOneLineFailure(RunTr4mesh({"render", path, "--mesh", "0", "--out", png}), kDamaged,
                             "damaged: level data ends in the ", context);
    }

    LevelDescription raised = good;
    // Doubled as a 32-bit byte count, (n + 0x80000000) * 2 is 2n + 0x100000000, which wraps to 2n.
    // The raised count therefore names the same bytes as the true one, and the level reads as
    // whole.
    raised.countOverrides[LevelCount::MeshData] =
        static_cast<uint32_t>(EncodeMeshData(good).size() / 2) + 0x80000000u;
    for (const LevelDescription& whole : {good, raised}) {
        const std::string path = scratch.Write("whole.tr4", WriteLevelFile(whole));
        const ToolRun info = RunTr4mesh({"info", path, "--json"});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_EQ(info.err, "");
        // A whole level gives an empty damage array; a missing key would read as null and fail
        // this comparison.
        EXPECT_EQ(json::parse(info.out)["damage"], json::array());
        EXPECT_EQ(json::parse(info.out)["meshes"].size(), 2u);
        const ToolRun render = RunTr4mesh({"render", path, "--mesh", "1", "--out", png});
        EXPECT_EQ(render.exitCode, 0) << render.err;
    }
}

// A count that asks for more memory than there is: a clear failure, never
// a crash. The allocation is made to fail: without the sanitizer by a limit
// on the address space (which the sanitizer's shadow memory cannot live
// with), under it by letting its allocator return null instead of aborting.
TEST_F(Tr4meshErrorsTest, ImpossibleAllocationIsReported) {
    LevelDescription huge = OnePageLevel();
    huge.meshes = {FacingSquare(150)};
    // The largest 32-bit object texture count, in an otherwise good level.
    huge.countOverrides[LevelCount::ObjectTextures] = 0xFFFFFFFFu;
    const std::string path = scratch.Write("huge.tr4", WriteLevelFile(huge));
#if defined(__SANITIZE_ADDRESS__)
    // The allocator returns null instead of aborting, and leak detection stays on, so a leak on
    // the failure path would still fail the run. No address-space limit is set here.
    const std::string failingAllocation = "export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1;";
    const std::string limit = "";
#else
    const std::string failingAllocation = "";
    // ulimit -v counts kilobytes, so this caps the tool's virtual memory at about 4 GB.
    const std::string limit = "ulimit -v 4000000;";
#endif
    // The shell prefix runs before the tool starts, so the limit or options apply only to this
    // run.
    const ToolRun run = RunTr4mesh({"info", path}, limit + failingAllocation);
    ExpectOneLineFailure(run, kFailed, "out of memory reading", "huge object texture count");
}

}  // namespace
