// The viewer's command line, tried by running the program without a display:
// help and version print and end at once, an unknown option is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Startup.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

// No display: a run that got past the command line would say so and exit 1.
const std::string kNoDisplay = "unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM;";

TEST(ViewerCommandLine, HelpAndVersionPrintAndUnknownOptionsAreNamed) {
    struct CommandLineCase {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> outHas;  // empty: nothing on stdout
        std::string errHas;               // empty: nothing on stderr
    };
    const CommandLineCase cases[] = {
        {{"--help"}, 0, {"Usage:", "LEVEL", "--version", "--help"}, ""},
        {{"-h"}, 0, {"Usage:"}, ""},
        {{"--version"}, 0, {std::string("tr4viewer ") + TR4_PROJECT_VERSION + "\n"}, ""},
        {{"--bogus"}, 2, {}, "--bogus"},
        {{"level.tr4", "--frames=3"}, 2, {}, "--frames=3"},
        {{"-q"}, 2, {}, "-q"},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ToolRun run = RunProgram(TR4VIEWER_PATH, c.args, kNoDisplay);
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        for (const std::string& text : c.outHas) {
            EXPECT_NE(run.out.find(text), std::string::npos) << text << " not in:\n" << run.out;
        }
        if (c.outHas.empty()) {
            EXPECT_EQ(run.out, "");
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            ASSERT_EQ(run.ErrorLines().size(), 1u) << run.err;
            EXPECT_EQ(run.err.rfind("tr4viewer: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        }
    }
}

// Past the command line the viewer needs a display: a level name alone gets
// that far.
TEST(ViewerCommandLine, ALevelNameIsNoOption) {
    const ToolRun run = RunProgram(TR4VIEWER_PATH, {"some level.tr4"}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, MissingDisplayMessage([](const char*) { return nullptr; }) + "\n");
}

}  // namespace
