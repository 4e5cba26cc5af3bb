// The levels opened last, and File > "Open Recent" that reopens them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class QObject;
class TMenuItem;

// The recent levels, newest first, as absolute paths in the user's settings
// (QSettings of organisation and application "tr4viewer"), at most
// kMaxEntries of them.
class RecentLevels {
public:
    static constexpr int kMaxEntries = 8;

    std::vector<std::string> Entries() const;
    // Puts the file's absolute path first; an older entry for it goes.
    void Add(const std::string& fileName);
    void Clear();

private:
    void Store(const std::vector<std::string>& entries);
};

// The sub-items of "Open Recent": one per recent level, captioned with its
// number, file name and folder ("&1 demo.tr4 (/home/lara/levels)"), then a
// separator and "Clear List". A level whose file is gone is shown disabled
// and marked "(not found)"; the list is checked against the disk each time
// the submenu opens.
class RecentLevelsMenu {
public:
    using Opener = std::function<void(const std::string& fileName)>;

    // Fills parent (owned by owner, as are the sub-items); choosing an
    // entry runs open with its path.
    RecentLevelsMenu(QObject& owner, TMenuItem& parent, Opener open);

    // Puts a level that has just been opened first.
    void Opened(const std::string& fileName);
    // Brings the sub-items up to date with the settings and the disk.
    void Refresh();

private:
    void Choose(int index);

    RecentLevels levels;
    Opener open;
    std::array<TMenuItem*, RecentLevels::kMaxEntries> entryItems{};
    std::vector<std::string> shownPaths;
    TMenuItem* separator = nullptr;
    TMenuItem* clearItem = nullptr;
};
