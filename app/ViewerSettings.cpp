#include "app/ViewerSettings.h"

#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QStringLiteral("tr4viewer"), QStringLiteral("tr4viewer"));
}

}  // namespace

bool ReadBoolSetting(const char* key, bool fallback) {
    return OpenSettings()->value(QString::fromLatin1(key), fallback).toBool();
}

void WriteBoolSetting(const char* key, bool value) {
    OpenSettings()->setValue(QString::fromLatin1(key), value);
}
