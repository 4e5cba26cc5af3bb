/*
 * Decides whether a display is reachable from three environment variables, and parses the command
 * line with CLI11 into a ViewerArguments. Help, version and usage errors are printed here, and the
 * status to exit with is returned instead of exiting.
 */
#include "app/Startup.h"

#include <CLI/CLI.hpp>

#include <array>
#include <ostream>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

}  // namespace

std::string MissingDisplayMessage(const EnvironmentReader& readVariable) {
    constexpr std::array kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    for (const char* name : kDisplayVariables) {
        const char* value = readVariable(name);
        // A variable that is set but empty counts as unset; the first non-empty one ends the
        // search.
        if (value != nullptr && value[0] != '\0') {
            return {};
        }
    }
    return "tr4viewer: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM)";
}

std::string ViewerVersion() {
    return std::string("tr4viewer ") + TR4_VERSION;
}

ViewerArguments ParseViewerArguments(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    CLI::App app("Shows the meshes and objects of Tomb Raider 4 level files (.tr4) in a window.", "tr4viewer");
    app.set_version_flag("--version", ViewerVersion());
    std::vector<std::string> levels;
    app.add_option("LEVEL", levels, "Level file to open once the window is shown");
    ViewerArguments arguments;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& success) {
        // CLI11 signals --help and --version by throwing Success; app.exit prints the text on out
        // and returns the status.
        arguments.exitStatus = app.exit(success, out, err);
        return arguments;
    } catch (const CLI::ParseError& error) {
        err << "tr4viewer: " << error.what() << " (run tr4viewer --help)\n";
        arguments.exitStatus = kExitUsage;
        return arguments;
    }
    // Only the first positional argument is used; an empty one such as "" leaves levelFile unset.
    if (!levels.empty() && !levels.front().empty()) {
        arguments.levelFile = levels.front();
    }
    return arguments;
}
