/*
 * Sets up the process-wide scaffolding for window tests. A global environment shuts the
 * application down after the last test, and settings are sent once to a temporary folder.
 * MessageBoxLog and OpenDialogAnswer each swap in a hook for their lifetime and put back the one
 * they replaced. Input is built as Qt events and sent straight to a widget. MainWindowTest resets
 * the shared globals (settings, pages, level, spin angle, refused format) both before it makes the
 * main window and after it destroys it.
 */
#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <utility>

#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "render/dxDevice8.h"

namespace {

// Windows and the Qt application go before static storage is torn down.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Application->Shutdown(); }
};

// The variable only makes registration happen during static initialisation; gtest owns and deletes
// the environment.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void EnsureApplication() {
    Application->Initialize();
}

void ResetSettings() {
    // Both statics are made on the first call only, so the folder lasts for the whole run and
    // later calls just clear it.
    static const QTemporaryDir settingsFolder;
    static const bool redirected = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        return true;
    }();
    // A fatal assertion here returns from this helper only, not from the calling test.
    ASSERT_TRUE(redirected && settingsFolder.isValid());
    QSettings(QStringLiteral("tr4viewer"), QStringLiteral("tr4viewer")).clear();
}

MessageBoxLog::MessageBoxLog() {
    // The lambda holds this, which is why copying is deleted. Each box is answered IDOK without
    // being shown.
    previous = win32::SetMessageBoxHandler([this](const win32::MessageBoxCall& call) {
        calls.push_back(call);
        return IDOK;
    });
}

MessageBoxLog::~MessageBoxLog() {
    // Restoring the saved handler means nested logs must end in the reverse order of their making.
    win32::SetMessageBoxHandler(std::move(previous));
}

std::vector<std::string> MessageBoxLog::Texts() const {
    std::vector<std::string> texts;
    for (const win32::MessageBoxCall& call : calls) {
        texts.push_back(call.text);
    }
    return texts;
}

OpenDialogAnswer::OpenDialogAnswer(std::string answer) : fileName(std::move(answer)) {
    // Every opening is recorded, cancelled ones included. Returning false is how an empty answer
    // acts as a cancel.
    previous = TOpenDialog::SetExecuteHandler([this](TOpenDialog& dialog) {
        openings.push_back({dialog.Title, dialog.Filter});
        if (fileName.empty()) {
            return false;
        }
        dialog.FileName = fileName;
        return true;
    });
}

OpenDialogAnswer::~OpenDialogAnswer() {
    TOpenDialog::SetExecuteHandler(std::move(previous));
}

void SendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, target.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void Drag(QWidget& target, Qt::MouseButton button, QPoint from, QPoint to) {
    SendMouse(target, QEvent::MouseButtonPress, from, button, button);
    SendMouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
    SendMouse(target, QEvent::MouseMove, to, Qt::NoButton, button);
    // On release, button is the one let go and held becomes empty.
    SendMouse(target, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void Wheel(QWidget& target, int delta) {
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    // The pixel delta is left empty, and the angle delta is vertical only.
    QWheelEvent event(at, target.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

void PressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&target, &release);
}

void ClickListBox(TListBox& list, int row) {
    QWidget& viewport = *list.viewport();
    QPoint position;
    if (row >= 0) {
        position = list.visualItemRect(list.item(row)).center();
    } else {
        // A widget is 200 high and its last row ends at 39, so below is 40 and the click lands at
        // y = (40 + 200) / 2 = 120. An empty list gives y = 100.
        const int below = list.count() > 0 ? list.visualItemRect(list.item(list.count() - 1)).bottom() + 1 : 0;
        position = QPoint(viewport.width() / 2, (below + viewport.height()) / 2);
    }
    SendMouse(viewport, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
}

float SpinAfterFrames(float start, int frames) {
    float angle = start;
    for (int i = 0; i < frames; ++i) {
        // Adding in double and narrowing rounds once per frame, so the result drifts from start +
        // 0.001 x frames.
        angle = static_cast<float>(angle + 0.001);
    }
    return angle;
}

// Each test starts from the state of a fresh process: no level, no pages,
// an adapter that accepts every texture format, no remembered settings (kept
// in a folder of the tests' own, never the user's).
static void ResetProcessState() {
    ResetSettings();
    textures.reset();
    level = trLevel{};
    spinAngle = 0.0f;
    softd3d::RefuseTextureFormat(D3DFMT_UNKNOWN);
}

void MainWindowTest::SetUp() {
    // Resetting first means the new window is created with no level and empty settings.
    ResetProcessState();
    EnsureApplication();
    Application->CreateForm(Form1);
    // A fatal failure in SetUp makes gtest skip the test body.
    ASSERT_NE(Form1, nullptr);
    Form1->Show();
    Settle();
}

void MainWindowTest::TearDown() {
    // Form1 can be null here, because SetUp stopped early or a test destroyed its form.
    if (Form1 != nullptr) {
        Form1->Close();
    }
    Application->DestroyForms();
    // Resetting again keeps this test's level and settings from leaking into later tests.
    ResetProcessState();
}

void MainWindowTest::Settle() {
    // This is a fixed five passes, not a wait until the queue is empty.
    for (int i = 0; i < 5; ++i) {
        Application->ProcessMessages();
    }
}
