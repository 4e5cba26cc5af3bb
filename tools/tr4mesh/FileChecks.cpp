/*
 * Guards each load of a level for the tool. RequireReadableFile checks the path before
 * LoadLevelForTool hands it to LoadLevelFile. DamageLine and ExitStatusAfterReport then turn the
 * damage list that the load filled into one stderr line and an exit status.
 */
#include "tools/tr4mesh/FileChecks.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "level/trLevel.h"
#include "tools/tr4mesh/Commands.h"

void RequireReadableFile(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw. If the status cannot be read, exists() is false and
    // the first message is given.
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw ToolError("cannot open " + path + ": no such file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw ToolError("cannot open " + path + ": not a regular file");
    }
    if (!std::ifstream(path, std::ios::binary)) {
        throw ToolError("cannot open " + path + ": not readable");
    }
}

bool NamesFolder(const std::string& path) {
    // A trailing '/' counts even when nothing exists there yet, so "out/" picks the folder layout.
    return (!path.empty() && path.back() == '/') || std::filesystem::is_directory(path);
}

std::unique_ptr<trLevel> LoadLevelForTool(const std::string& path) {
    RequireReadableFile(path);
    auto level = std::make_unique<trLevel>();
    if (LoadLevelFile(path.c_str(), level.get()) == 0) {
        throw ToolError("cannot open " + path);
    }
    return level;
}

std::string DamageLine(const trLevel& level) {
    std::string line;
    for (const LevelDamage& damage : level.damage) {
        // The separator goes only between entries. Two damages give "A; B"; none gives an empty
        // string.
        line += (line.empty() ? "" : "; ") + DamageText(damage);
    }
    return line;
}

int ExitStatusAfterReport(const trLevel& level, const std::string& path) {
    const std::string damage = DamageLine(level);
    if (damage.empty()) {
        return kExitOk;
    }
    std::cerr << "tr4mesh: " << path << ": " << damage << '\n';
    return kExitDamaged;
}
