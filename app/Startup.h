// Checks made by the process entry before the window layer starts.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Reads one environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// Empty when a display can be reached: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM is set and not empty. Otherwise a one-line explanation.
std::string MissingDisplayMessage(const EnvironmentReader& readVariable);

// The level named on the command line (tr4viewer LEVEL.tr4): the first
// argument after the program name, when there is one and it is not empty.
std::optional<std::string> LevelFileArgument(int argc, const char* const argv[]);
