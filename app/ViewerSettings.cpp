/*
 * Reads and writes boolean settings by key, opening a fresh QSettings for the viewer on each call;
 * an unset key yields the fallback.
 */
#include "app/ViewerSettings.h"

#include <QSettings>

namespace {

QSettings ViewerSettings() { return QSettings(QStringLiteral("tr4viewer"), QStringLiteral("tr4viewer")); }

}  // namespace

bool ReadBoolSetting(const char* key, bool fallback) {
    return ViewerSettings().value(QString::fromLatin1(key), fallback).toBool();
}

void WriteBoolSetting(const char* key, bool value) {
    ViewerSettings().setValue(QString::fromLatin1(key), value);
}
