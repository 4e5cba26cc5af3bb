// tr4screenshot LEVEL OUT.png [--mesh N] [--frames K] [--level-window]
//
// Runs the viewer's main window as the process entry does, opens LEVEL as
// if chosen in the file dialog (its notice answered with OK), clicks entry N
// of the mesh list as a user would (ListBox2 then lists its facts), chooses
// View > Frame Mesh, runs K frames of the spin and saves the window's
// picture. With --level-window it then chooses File > Level... and saves
// the Level window's picture instead. Needs a display:
// scripts/screenshot.sh runs it under a virtual X server.
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

#include "app/LevelForm.h"
#include "app/Main.h"
#include "app/Startup.h"
#include "platform/win32/MessageBox.h"

namespace {

struct Options {
    std::string level;
    std::string out;
    int mesh = 0;
    int frames = 600;
    bool levelWindow = false;
};

// A left click in the middle of the list entry, as a user clicks it.
void ClickEntry(TListBox& list, int row) {
    list.scrollToItem(list.item(row));
    QWidget& viewport = *list.viewport();
    const QPoint position = list.visualItemRect(list.item(row)).center();
    const QPoint global = viewport.mapToGlobal(position);
    QMouseEvent press(QEvent::MouseButtonPress, position, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&viewport, &release);
}

void Settle() {
    for (int i = 0; i < 10; ++i) {
        Application->ProcessMessages();
    }
}

int TakeScreenshot(const Options& options) {
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    Settle();

    Form1->OpenNamedSource(options.level);
    Settle();
    if (options.mesh >= Form1->ListBox1->Count()) {
        std::fprintf(stderr, "tr4screenshot: %s lists %d meshes, no mesh %d\n", options.level.c_str(),
                     Form1->ListBox1->Count(), options.mesh);
        return 1;
    }
    ClickEntry(*Form1->ListBox1, options.mesh);
    Form1->FrameMesh1->Click();
    for (int i = 0; i < options.frames; ++i) {
        Application->HandleMessage();
    }
    Settle();
    QWidget* shown = Form1;
    if (options.levelWindow) {
        Form1->Level1->Click();
        Settle();
        shown = Form1->LevelWindow();
    }
    if (!shown->grab().save(QString::fromStdString(options.out), "PNG")) {
        std::fprintf(stderr, "tr4screenshot: cannot write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app("Saves a picture of the viewer's window showing a mesh of a level.", "tr4screenshot");
    app.add_option("level", options.level, "Level file (.tr4)")->required();
    app.add_option("out", options.out, "Picture to write (.png)")->required();
    app.add_option("--mesh", options.mesh, "Mesh list entry to click")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", options.frames, "Frames to run after the click")->check(CLI::Range(0, 100000));
    app.add_flag("--level-window", options.levelWindow, "Save the Level window instead of the main window");
    CLI11_PARSE(app, argc, argv);

    const std::string missingDisplay = MissingDisplayMessage([](const char* name) { return std::getenv(name); });
    if (!missingDisplay.empty()) {
        std::fprintf(stderr, "%s\n", missingDisplay.c_str());
        return 1;
    }
    // The texture-depth notice is answered as a user answers it.
    win32::SetMessageBoxHandler([](const win32::MessageBoxCall& call) {
        std::printf("notice: %s\n", call.text.c_str());
        return IDOK;
    });
    const int status = TakeScreenshot(options);
    Application->Shutdown();
    return status;
}
