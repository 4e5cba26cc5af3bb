// tr4mesh's manners on the command line: it answers --help and --version,
// and its drawing commands keep Qt's own notes off stderr.
#include <gtest/gtest.h>

#include "tests/tools/ToolTestSupport.h"

namespace {

TEST(Tr4meshCommandLineTest, HelpAndVersionPrintAndSucceed) {
    const ToolRun version = RunTr4mesh({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, std::string("tr4mesh ") + TR4_PROJECT_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    const ToolRun help = RunTr4mesh({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

// Outside a login session XDG_RUNTIME_DIR is not set, and Qt says so on
// stderr when a picture is drawn: a line that is no concern of the command.
TEST(Tr4meshCommandLineTest, DrawingWithoutARuntimeFolderWritesNothingOnStderr) {
    ScratchDirectory scratch;
    LevelDescription level = OnePageLevel();
    level.meshes = {FacingSquare(100)};
    const std::string path = scratch.Write("square.tr4", WriteLevelFile(level));
    const std::vector<std::string> commands[] = {
        {"sheet", path, "--out", scratch.File("sheet.png")},
        {"render", path, "--mesh", "0", "--out", scratch.File("render.png")},
        {"render", path, "--mesh", "0", "--fit", "--out", scratch.File("fit.png")},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args.back());
        const ToolRun run = RunTr4mesh(args, "unset XDG_RUNTIME_DIR;");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
