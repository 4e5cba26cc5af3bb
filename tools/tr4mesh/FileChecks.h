// The checks tr4mesh makes around a load: the file before it, the damage the
// load noticed after it.
#pragma once

#include <iostream>
#include <memory>
#include <string>

struct trLevel;

// Throws ToolError unless path names a regular file that can be opened for
// reading.
void RequireReadableFile(const std::string& path);

// True when the output path names a folder: one that exists, or any path
// that ends in '/' (the export creates it).
bool NamesFolder(const std::string& path);

// Loads the level at path after RequireReadableFile; ToolError when the
// loader cannot open it. Damage is left for the caller to report.
std::unique_ptr<trLevel> LoadLevelForTool(const std::string& path);

// One line naming everything the load noticed to be damaged ("damaged: ...;
// damaged: ..."), or an empty string for a whole level.
std::string DamageLine(const trLevel& level);

// The exit status of a command that listed what it could read: kExitOk for a
// whole level; kExitDamaged, after one line on stderr naming the damage.
int ExitStatusAfterReport(const trLevel& level, const std::string& path);

// Prints a listing command's report to stdout, as JSON or through printText,
// then gives ExitStatusAfterReport.
template <class Report>
int PrintReport(const Report& report, bool json, void (*printText)(const Report&, std::ostream&),
                const trLevel& level, const std::string& path) {
    if (json) {
        std::cout << report.dump(2) << '\n';
    } else {
        printText(report, std::cout);
    }
    std::cout.flush();
    return ExitStatusAfterReport(level, path);
}
