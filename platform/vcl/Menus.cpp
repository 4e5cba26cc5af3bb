/*
 * Wraps menu items as Qt actions: a chosen item's triggered signal runs OnClick through
 * InvokeHandler. The first Add makes the item's submenu, owned by the item, whose opening runs
 * OnClick too. The main menu is a Qt menu bar.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/Forms.h"

TMenuItem::TMenuItem(QObject* owner, const char* name, const std::string& caption) : QAction(owner) {
    setObjectName(QString::fromLatin1(name));
    if (caption == "-") {
        setSeparator(true);
    } else {
        setText(QString::fromStdString(caption));
    }
    connect(this, &QAction::triggered, this, [this] { RunOnClick(); });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::RunOnClick() {
    if (OnClick) {
        // A copy, so that a handler which reassigns OnClick does not destroy the function while it
        // runs.
        const TNotifyEvent handler = OnClick;
        InvokeHandler(this, [&] { handler(this); });
    }
}

void TMenuItem::Add(TMenuItem* item) {
    if (!submenu) {
        submenu = std::make_unique<QMenu>(text());
        setMenu(submenu.get());
        connect(submenu.get(), &QMenu::aboutToShow, this, [this] { RunOnClick(); });
    }
    submenu->addAction(item);
}

std::string TMenuItem::Caption() const {
    // Reports "-" for a separator, as the constructor took it.
    return isSeparator() ? "-" : text().toStdString();
}

void TMenuItem::Click() {
    trigger();
}

TMainMenu::TMainMenu(QWidget* owner, const char* name) : QMenuBar(owner) {
    setObjectName(QString::fromLatin1(name));
}

void TMainMenu::Add(TMenuItem* item) {
    addAction(item);
}
