// Checks made by the process entry before the window layer starts.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

// Reads one environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// Empty when a display can be reached: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM is set and not empty. Otherwise a one-line explanation.
std::string MissingDisplayMessage(const EnvironmentReader& readVariable);

// What the command line asks of the viewer.
struct ViewerArguments {
    // Set when the program ends at once with this status, before any window:
    // 0 after --help or --version (printed on out), 2 after an option the
    // viewer does not know (named on err in one line).
    std::optional<int> exitStatus;
    // The level to open (tr4viewer LEVEL.tr4): the first argument that is
    // not an option, when there is one and it is not empty. Arguments after
    // it are ignored; a level whose name starts with '-' follows "--".
    std::optional<std::string> levelFile;
};

// The viewer's version, as --version prints it ("tr4viewer 0.1.0").
std::string ViewerVersion();

ViewerArguments ParseViewerArguments(int argc, const char* const argv[], std::ostream& out, std::ostream& err);
