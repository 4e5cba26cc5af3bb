#include "app/ViewerSettings.h"

#include <QSettings>

#include <memory>

namespace {

std::string& SettingsFile() {
    static std::string path;
    return path;
}

std::unique_ptr<QSettings> OpenSettings() {
    if (!SettingsFile().empty()) {
        return std::make_unique<QSettings>(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QStringLiteral("tr4viewer"), QStringLiteral("tr4viewer"));
}

}  // namespace

bool ReadBoolSetting(const char* key, bool fallback) {
    return OpenSettings()->value(QString::fromLatin1(key), fallback).toBool();
}

void WriteBoolSetting(const char* key, bool value) {
    OpenSettings()->setValue(QString::fromLatin1(key), value);
}

void UseSettingsFile(const std::string& path) {
    SettingsFile() = path;
}
