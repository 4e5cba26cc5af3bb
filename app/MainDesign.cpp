// The form description of TForm1: every control with its place, size,
// captions and fonts, and the events wired to the form's handlers.
#include "app/Main.h"
#include "app/LevelForm.h"
#include "app/OpenRequests.h"
#include "app/RecentLevels.h"

namespace {

// The font of plain controls; ListBox1 is given it again because its group box carries GroupFont.
QFont RegularFont() {
    return ControlFont(-11, false);
}

// The bold font of the two group boxes and their captions.
QFont GroupFont() {
    return ControlFont(-13, true);
}

}  // namespace

// Builds the controls and menus and wires their events, then makes the helpers that need them:
// RecentLevelsMenu takes Recent1 and PanelSteering takes Panel1 and viewControl. The view settings
// are read last, since they set checks on items that CreateViewMenu makes; nothing here touches
// the device.
void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    SetCaption("PROTOTIPO");
    setFont(RegularFont());
    SetBounds(192, 110, 956, 640);
    QWidget* client = ClientArea();

    // Created in tab order, which Qt follows for focus.
    Panel1 = new TPanel(client, "Panel1");
    Panel1->setGeometry(296, 120, 337, 377);
    Panel1->SetCaption("Panel1");

    ProgressBar1 = new TProgressBar(client, "ProgressBar1");
    ProgressBar1->setGeometry(24, 8, 265, 25);
    ProgressBar2 = new TProgressBar(client, "ProgressBar2");
    ProgressBar2->setGeometry(624, 8, 297, 25);

    GroupBox1 = new TGroupBox(client, "GroupBox1");
    GroupBox1->setGeometry(24, 48, 249, 521);
    GroupBox1->SetCaption("Source:");
    GroupBox1->setFont(GroupFont());
    ListBox1 = new TListBox(GroupBox1, "ListBox1");
    ListBox1->setGeometry(8, 24, 233, 225);
    ListBox1->setFont(RegularFont());
    ListBox1->SetItemHeight(13);
    ListBox2 = new TListBox(GroupBox1, "ListBox2");
    ListBox2->setGeometry(8, 312, 233, 193);
    ListBox2->SetItemHeight(16);

    GroupBox2 = new TGroupBox(client, "GroupBox2");
    GroupBox2->setGeometry(640, 48, 257, 521);
    GroupBox2->SetCaption("Target:");
    GroupBox2->setFont(GroupFont());
    // ListBox3 is made before ListBox4 yet placed below it, so focus reaches Target's lower list
    // first, while in Source the upper list comes first.
    ListBox3 = new TListBox(GroupBox2, "ListBox3");
    ListBox3->setGeometry(8, 312, 241, 193);
    ListBox3->SetItemHeight(16);
    ListBox4 = new TListBox(GroupBox2, "ListBox4");
    ListBox4->setGeometry(8, 24, 241, 225);
    ListBox4->SetItemHeight(16);

    MainMenu1 = new TMainMenu(this, "MainMenu1");
    File1 = new TMenuItem(this, "File1", "File");
    Open1 = new TMenuItem(this, "Open1", "Open Source");
    Recent1 = new TMenuItem(this, "Recent1", "Open Recent");
    Objects1 = new TMenuItem(this, "Objects1", "Objects...");
    Level1 = new TMenuItem(this, "Level1", "Level...");
    N1 = new TMenuItem(this, "N1", "-");
    Exit1 = new TMenuItem(this, "Exit1", "Exit");
    // Open Recent gets no entries here; RecentLevelsMenu is handed it further down.
    File1->Add(Open1);
    File1->Add(Recent1);
    File1->Add(Objects1);
    File1->Add(Level1);
    File1->Add(N1);
    File1->Add(Exit1);
    MainMenu1->Add(File1);
    Open1->SetShortCut("Ctrl+O");
    Exit1->SetShortCut("Ctrl+Q");
    // Runs after File is added, so View follows it in the bar, and before the bar is set on the
    // form.
    CreateViewMenu();
    setMenuBar(MainMenu1);

    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");

    OnCreate = Closure(this, &TForm1::FormCreate);
    OnPaint = Closure(this, &TForm1::FormPaint);
    OnClose = Closure(this, &TForm1::FormClose);
    Open1->OnClick = Closure(this, &TForm1::Open1Click);
    Exit1->OnClick = Closure(this, &TForm1::Exit1Click);
    Objects1->OnClick = Closure(this, &TForm1::Objects1Click);
    Level1->OnClick = Closure(this, &TForm1::Level1Click);
    // ListBox2 has no OnClick; only a double-click acts, going to what a Level window click last
    // named there.
    QObject::connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { GoToPicked(); });
    ListBox1->OnClick = Closure(this, &TForm1::ListBox1Click);

    // Opening a level named outside the file dialog: the recent list, the
    // command line and files dropped on the window.
    const auto openNamed = [this](const std::string& fileName) { OpenNamedSource(fileName); };
    // Every route ends in OpenNamedSource, so a recent entry, a command-line name or a drop is
    // refused the same way after Exit or while an opening runs.
    recentLevels = std::make_unique<RecentLevelsMenu>(*this, *Recent1, openNamed);
    openRequests = std::make_unique<OpenRequests>(*this, openNamed);
    // IsLevelFileName is the test handed to the window for dropped names; FormDropFiles opens the
    // first file it receives.
    OnAcceptFile = IsLevelFileName;
    OnDropFiles = Closure(this, &TForm1::FormDropFiles);

    // The camera steered in the panel.
    panelSteering = std::make_unique<PanelSteering>(
        *Panel1, viewControl,
        PanelSteering::Window{.canSteer = [this] { return CanSteer(); },
                              .viewChanged = [this] { AimSteeredCamera(); },
                              .frame = [this] { FrameCurrentMesh(); }});
    // Only sets menu checks; the cut-out setting reaches the device later through
    // ApplyDrawSettings, once FormCreate has made it.
    LoadViewSettings();
}

// The View menu, after File.
void TForm1::CreateViewMenu() {
    View1 = new TMenuItem(this, "View1", "View");
    FrameMesh1 = new TMenuItem(this, "FrameMesh1", "Frame Mesh");
    FrameMesh1->SetShortCut("F");
    FrameEachMesh1 = new TMenuItem(this, "FrameEachMesh1", "Frame Each Mesh");
    // With auto-check the check has already flipped when FrameEachMesh1Click runs, so the handler
    // stores the new state.
    FrameEachMesh1->SetAutoCheck(true);
    ResetView1 = new TMenuItem(this, "ResetView1", "Reset View");
    N2 = new TMenuItem(this, "N2", "-");
    PauseSpin1 = new TMenuItem(this, "PauseSpin1", "Pause Spin");
    PauseSpin1->SetShortCut("Space");
    PauseSpin1->SetAutoCheck(true);
    N3 = new TMenuItem(this, "N3", "-");
    TransparentCutouts1 = new TMenuItem(this, "TransparentCutouts1", "Transparent Cut-outs");
    TransparentCutouts1->SetAutoCheck(true);
    // The order here is the menu's order, separators included.
    for (TMenuItem* item : {FrameMesh1, FrameEachMesh1, ResetView1, N2, PauseSpin1, N3, TransparentCutouts1}) {
        View1->Add(item);
    }
    MainMenu1->Add(View1);
    FrameMesh1->OnClick = Closure(this, &TForm1::FrameMesh1Click);
    FrameEachMesh1->OnClick = Closure(this, &TForm1::FrameEachMesh1Click);
    ResetView1->OnClick = Closure(this, &TForm1::ResetView1Click);
    TransparentCutouts1->OnClick = Closure(this, &TForm1::TransparentCutouts1Click);
    // Pause Spin needs no handler: FormPaint reads its check.
}
