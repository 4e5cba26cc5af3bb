/*
 * Filters Qt's messages. DropRuntimeDirWarning installs a handler that swallows one warning and
 * passes every other message to the handler it replaced.
 */
#include "tools/tr4mesh/QtMessages.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler qtHandler = nullptr;

void PassOnAllButRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QStringLiteral("XDG_RUNTIME_DIR not set"))) {
        return;
    }
    qtHandler(type, context, message);
}

}  // namespace

void DropRuntimeDirWarning() { qtHandler = qInstallMessageHandler(PassOnAllButRuntimeDirWarning); }
