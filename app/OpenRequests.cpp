/*
 * Queues each level-open request onto the context object's event loop and recognises level files
 * by their extension alone.
 */
#include "app/OpenRequests.h"

#include <QMetaObject>
#include <QString>

#include <utility>

#include "platform/vcl/Forms.h"

bool IsLevelFileName(const std::string& fileName) {
    return QString::fromStdString(fileName).endsWith(QStringLiteral(".tr4"), Qt::CaseInsensitive);
}

OpenRequests::OpenRequests(QObject& context, Opener open) : context(context), open(std::move(open)) {}

void OpenRequests::Post(const std::string& fileName) {
    // The queued lambda holds its own copies of the opener and the file name, so it does not
    // depend on this object when it runs.
    QMetaObject::invokeMethod(
        &context, [opener = open, fileName] { InvokeHandler(nullptr, [&] { opener(fileName); }); },
        Qt::QueuedConnection);
}
