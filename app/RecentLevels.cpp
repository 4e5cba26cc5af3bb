/*
 * Keeps the recent-level list in QSettings as a string list and drives the Open Recent sub-items
 * from it. RecentLevels reads, prepends and stores paths, converting between local file-name bytes
 * and QString on the way in and out. RecentLevelsMenu creates its sub-items once, then shows,
 * hides and recaptions them in Refresh. It keeps the paths it last showed, so a click opens the
 * path its caption named. Refresh runs when the parent item is clicked, after Clear List, and
 * after Opened.
 */
#include "app/RecentLevels.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "platform/vcl/Menus.h"

namespace {

const char* const kSettingsKey = "RecentLevels";

QSettings ViewerSettings() {
    return QSettings(QStringLiteral("tr4viewer"), QStringLiteral("tr4viewer"));
}

QString FromLocal(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

std::string ToLocal(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// "&1 demo.tr4 (/home/lara/levels)"; an ampersand in the path shows as one
// instead of marking an accelerator.
QString EntryCaption(int number, const QString& path, bool found) {
    const QFileInfo file(path);
    QString shown = file.fileName() + QStringLiteral(" (") + file.path() + QLatin1Char(')');
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (!found) {
        shown += QStringLiteral(" (not found)");
    }
    return QStringLiteral("&%1 ").arg(number) + shown;
}

}  // namespace

std::vector<std::string> RecentLevels::Entries() const {
    std::vector<std::string> entries;
    for (const QString& path : ViewerSettings().value(kSettingsKey).toStringList()) {
        // Empty strings are skipped and anything past kMaxEntries is dropped, so a list edited by
        // hand still yields at most eight paths.
        if (!path.isEmpty() && static_cast<int>(entries.size()) < kMaxEntries) {
            entries.push_back(ToLocal(path));
        }
    }
    return entries;
}

void RecentLevels::Add(const std::string& fileName) {
    // The path is made absolute first, so the same level named relatively and absolutely is stored
    // once.
    const std::string path = ToLocal(QFileInfo(FromLocal(fileName)).absoluteFilePath());
    std::vector<std::string> entries = Entries();
    // Any equal entry is removed before the insert, so each path appears once; for example, [a, b,
    // c] with b added gives [b, a, c].
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
    entries.insert(entries.begin(), path);
    // With eight paths stored and a new one added, nine remain here, and the oldest is cut off.
    if (static_cast<int>(entries.size()) > kMaxEntries) {
        entries.resize(kMaxEntries);
    }
    Store(entries);
}

void RecentLevels::Clear() {
    Store({});
}

void RecentLevels::Store(const std::vector<std::string>& entries) {
    QStringList paths;
    for (const std::string& entry : entries) {
        paths.append(FromLocal(entry));
    }
    ViewerSettings().setValue(kSettingsKey, paths);
}

RecentLevelsMenu::RecentLevelsMenu(QObject& owner, TMenuItem& parent, Opener opener) : open(std::move(opener)) {
    for (int i = 0; i < RecentLevels::kMaxEntries; ++i) {
        const std::string name = "RecentLevel" + std::to_string(i + 1);
        entryItems[i] = new TMenuItem(&owner, name.c_str(), name);
        // Each item captures its slot index, not a path; Choose looks the path up in shownPaths at
        // click time.
        entryItems[i]->OnClick = [this, i](TObject*) { Choose(i); };
        parent.Add(entryItems[i]);
    }
    separator = new TMenuItem(&owner, "RecentSeparator", "-");
    clearItem = new TMenuItem(&owner, "RecentClear", "Clear List");
    clearItem->OnClick = [this](TObject*) {
        levels.Clear();
        Refresh();
    };
    parent.Add(separator);
    parent.Add(clearItem);
    // The disk check runs each time the parent is clicked, not when a file disappears.
    parent.OnClick = [this](TObject*) { Refresh(); };
    Refresh();
}

void RecentLevelsMenu::Opened(const std::string& fileName) {
    levels.Add(fileName);
    Refresh();
}

void RecentLevelsMenu::Refresh() {
    shownPaths = levels.Entries();
    for (int i = 0; i < RecentLevels::kMaxEntries; ++i) {
        TMenuItem& item = *entryItems[i];
        const bool used = i < static_cast<int>(shownPaths.size());
        // Unused slots are hidden rather than removed, so slot i always matches shownPaths[i].
        item.setVisible(used);
        if (used) {
            const QString path = FromLocal(shownPaths[i]);
            const bool found = QFileInfo(path).isFile();
            item.setText(EntryCaption(i + 1, path, found));
            item.setEnabled(found);
        }
    }
    separator->setVisible(!shownPaths.empty());
    clearItem->setEnabled(!shownPaths.empty());
}

// A file that went away since the submenu opened is shown as not found
// instead of being opened.
void RecentLevelsMenu::Choose(int index) {
    // This guards against an index past the paths shown, for example after Clear List.
    if (index >= static_cast<int>(shownPaths.size())) {
        return;
    }
    // The path is copied before open runs, so it stays valid even if open leads to a Refresh that
    // replaces shownPaths.
    const std::string path = shownPaths[index];
    if (!QFileInfo(FromLocal(path)).isFile()) {
        Refresh();
        return;
    }
    open(path);
}
