// The main menu and its items. An item with sub-items opens a submenu; an
// item captioned "-" is a separator. As in the class library, an item with
// sub-items runs its OnClick each time its submenu is about to open, so the
// handler can bring the sub-items up to date.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>
#include <string>

#include "platform/vcl/Classes.h"

class TMenuItem : public QAction, public TObject {
public:
    TMenuItem(QObject* owner, const char* name, const std::string& caption);
    ~TMenuItem() override;

    // Appends item to this item's submenu.
    void Add(TMenuItem* item);
    std::string Caption() const;
    // Chooses the item as a user would: runs OnClick (nothing when the item
    // is disabled; an AutoCheck item flips Checked first).
    void Click();

    // A key combination that chooses the item while its window is active,
    // written as menus show it ("Ctrl+O", "F", "Space"); empty for none. The
    // caption stays as it is.
    void SetShortCut(const std::string& keys);
    std::string ShortCut() const;

    // AutoCheck items flip Checked each time they are chosen and show it.
    void SetAutoCheck(bool autoCheck);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }

    TNotifyEvent OnClick;

private:
    void RunOnClick();

    std::unique_ptr<QMenu> submenu;
};

class TMainMenu : public QMenuBar, public TObject {
public:
    TMainMenu(QWidget* owner, const char* name);

    void Add(TMenuItem* item);
};
