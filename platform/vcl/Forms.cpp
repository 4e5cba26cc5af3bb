/*
 * Runs the class library's application object and forms on Qt. TApplication owns the QApplication
 * and every adopted form, and its own loop handles pending Qt events, gives OnIdle a turn, and
 * blocks for the next event once idle work is done. Each handler runs through InvokeHandler, whose
 * catch passes the exception to HandleException to show its message. A TForm is a QMainWindow
 * whose client widget paints through OnPaint. Closing, showing and file drops reach the form's
 * handlers, and closing the main form ends the loop.
 */
#include "platform/vcl/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include <cstdio>
#include <utility>

#include "platform/win32/MessageBox.h"

namespace {

// The one application object. It is destroyed at static destruction, and its destructor calls
// Shutdown.
TApplication applicationObject;

}  // namespace

TApplication* Application = &applicationObject;

// HandleException rethrows the exception in flight, so it must only be called from inside a catch
// block like this one.
void InvokeHandler(TObject* sender, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        Application->HandleException(sender);
    }
}

QFont ControlFont(int height, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // A negative height is used by its magnitude, so -11 gives an 11-pixel font.
    font.setPixelSize(height < 0 ? -height : height);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() = default;

TApplication::~TApplication() {
    Shutdown();
}

void TApplication::Initialize() {
    // Any existing Qt application, including one made elsewhere, makes this call do nothing.
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // These are static because QApplication needs argc and argv to stay valid for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "tr4viewer";
    static char* argv[] = {name, nullptr};
    qtApplication = std::make_unique<QApplication>(argc, argv);
    // The loop ends when the main form closes, not when Qt sees no window.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> forgetReference) {
    TForm* created = form.get();
    // The form is stored before OnCreate runs, so DestroyForms owns it even if OnCreate throws.
    forms.push_back(OwnedForm{std::move(form), std::move(forgetReference)});
    // A new main form starts the application afresh: a Terminate that ended
    // an earlier loop no longer counts.
    if (mainForm == nullptr) {
        mainForm = created;
        terminated = false;
    }
    created->DoCreate();
}

void TApplication::Run() {
    if (mainForm == nullptr) {
        return;
    }
    terminated = false;
    mainForm->Show();
    // An exception that escapes an iteration is shown and the loop carries on; only Terminate ends
    // it.
    while (!terminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

void TApplication::Terminate() {
    terminated = true;
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // Waking the dispatcher makes a blocked WaitMessage return, so the loop sees terminated.
        dispatcher->wakeUp();
    }
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Outside exec() nothing else deletes objects handed to deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::HandleMessage() {
    ProcessMessages();
    // Idle work is skipped when one of the events just handled terminated the application.
    if (!terminated) {
        Idle();
    }
}

void TApplication::Idle() {
    bool done = true;
    // done starts true, and a handler sets it false to be called again without waiting. With no
    // handler set, the loop just waits for events.
    if (OnIdle) {
        // A copy, so that a handler may replace OnIdle while it runs.
        const TIdleEvent handler = OnIdle;
        InvokeHandler(this, [&] { handler(this, done); });
    }
    if (done && !terminated) {
        WaitMessage();
    }
}

void TApplication::WaitMessage() {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // This blocks until at least one event arrives. Without a dispatcher it returns at once.
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void TApplication::HandleException(TObject*) {
    std::string message;
    try {
        // Rethrows the active exception to read its message. A type that is neither an Exception
        // nor a std::exception gives an empty message.
        throw;
    } catch (const Exception& error) {
        message = error.Message;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
    }
    const Exception shown(message);
    ShowException(&shown);
}

void TApplication::ShowException(const Exception* error) {
    const std::string message = error != nullptr ? error->Message : std::string();
    // A handler that fails again while its failure is on screen (a repaint
    // under the box) is reported on stderr instead of stacking boxes.
    if (showingException) {
        std::fprintf(stderr, "%s: %s\n", Title().c_str(), message.c_str());
        return;
    }
    showingException = true;
    MessageBoxA(nullptr, message.c_str(), Title().c_str(), MB_OK | MB_ICONSTOP);
    // The flag is cleared only once the box is closed.
    showingException = false;
}

std::string TApplication::Title() const {
    if (QCoreApplication::instance() == nullptr) {
        // Before Initialize there is no Qt application to ask, so a fixed name is returned.
        return "tr4viewer";
    }
    return QCoreApplication::applicationName().toStdString();
}

void TApplication::DestroyForms() {
    while (!forms.empty()) {
        // Forms are destroyed in reverse order of adoption. Each is removed from the list and the
        // main form pointer is cleared before its destructor runs. forgetReference runs after the
        // form is gone.
        OwnedForm owned = std::move(forms.back());
        forms.pop_back();
        if (mainForm == owned.form.get()) {
            mainForm = nullptr;
        }
        owned.form.reset();
        owned.forgetReference();
    }
}

void TApplication::Shutdown() {
    // Forms go first, while the QApplication they need still exists.
    DestroyForms();
    OnIdle = nullptr;
    qtApplication.reset();
}

// ---------------------------------------------------------------- TForm

// The client area: its repaints are the form's OnPaint.
class TForm::ClientWidget : public QWidget {
public:
    // The form is its Qt parent, so the widget is deleted with the form.
    explicit ClientWidget(TForm& owner) : QWidget(&owner), form(owner) {}

protected:
    void paintEvent(QPaintEvent*) override { form.DoPaint(); }

private:
    TForm& form;
};

TForm::TForm() {
    clientArea = new ClientWidget(*this);
    setCentralWidget(clientArea);
    // Drags over controls that take none themselves come to the form.
    setAcceptDrops(true);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const {
    return windowTitle().toStdString();
}

QSize TForm::FrameExtra() const {
    // This is the size of the window manager's decoration, zero until the window has been framed.
    return frameGeometry().size() - geometry().size();
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // The designed bounds are kept so that showEvent can apply them again once the frame size is
    // known.
    designedBounds = QRect(left, top, width, height);
    const QSize extra = FrameExtra();
    move(left, top);
    // Example: a design of 640 x 480 with 8 x 30 of frame gives a window of 632 x 450, never below
    // 1 x 1.
    resize(std::max(1, width - extra.width()), std::max(1, height - extra.height()));
}

int TForm::Left() const {
    // Left, Top, Width and Height report the outer frame, matching what SetBounds takes.
    return frameGeometry().x();
}

int TForm::Top() const {
    return frameGeometry().y();
}

int TForm::Width() const {
    return frameGeometry().width();
}

int TForm::Height() const {
    return frameGeometry().height();
}

int TForm::ClientWidth() const {
    return clientArea->width();
}

int TForm::ClientHeight() const {
    return clientArea->height();
}

void TForm::Show() {
    show();
}

void TForm::Close() {
    close();
}

void TForm::Invalidate() {
    clientArea->update();
}

void TForm::DoCreate() {
    if (OnCreate) {
        const TNotifyEvent handler = OnCreate;
        InvokeHandler(this, [&] { handler(this); });
    }
}

void TForm::DoPaint() {
    if (OnPaint) {
        const TNotifyEvent handler = OnPaint;
        InvokeHandler(this, [&] { handler(this); });
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    // With no handler the action stays caHide, so the form is hidden; caNone keeps it open.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) {
        const TCloseEvent handler = OnClose;
        InvokeHandler(this, [&] { handler(this, action); });
    }
    if (action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    // Every other action hides the form; closing the main form ends the loop.
    event->accept();
    if (Application->MainForm() == this) {
        Application->Terminate();
    }
}

void TForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Once a window manager has framed the window, keep the outer size as
    // designed rather than the client size.
    if (!boundsFitToFrame && designedBounds.isValid() && !FrameExtra().isNull()) {
        boundsFitToFrame = true;
        SetBounds(designedBounds.x(), designedBounds.y(), designedBounds.width(), designedBounds.height());
    }
}

std::vector<std::string> TForm::FilesTaken(const QMimeData* data) const {
    std::vector<std::string> files;
    // No OnDropFiles means no files are taken, so the form refuses every drag.
    if (!OnDropFiles || data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        // The name is converted to the local 8-bit file name encoding. OnAcceptFile, if set,
        // filters each file.
        std::string file = QFile::encodeName(url.toLocalFile()).toStdString();
        if (!OnAcceptFile || OnAcceptFile(file)) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    // A drag with no file that passes is refused on entry; accepting it also lets the drop go
    // ahead.
    if (FilesTaken(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TForm::dragMoveEvent(QDragMoveEvent* event) {
    if (FilesTaken(event->mimeData()).empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void TForm::dropEvent(QDropEvent* event) {
    // The files are collected again at the drop. A non-empty list means OnDropFiles is set.
    const std::vector<std::string> files = FilesTaken(event->mimeData());
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const TDropFilesEvent handler = OnDropFiles;
    InvokeHandler(this, [&] { handler(this, files); });
}
