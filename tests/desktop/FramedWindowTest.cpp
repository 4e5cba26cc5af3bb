// The main window on a desktop with a window manager: once the manager has
// framed it (and told its frame sizes, which it does only after the window is
// shown), the window's outer size is still the designed 956 x 640.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRect>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Main.h"
#include "platform/vcl/Forms.h"
#include "tests/desktop/VirtualDesktop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDesignedWidth = 956;
constexpr int kDesignedHeight = 640;

// The display with its window manager, shared by the binary's tests. The Qt
// application is made on it once and goes before the display does.
class DesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string missing = VirtualDesktop::MissingProgram();
        if (!missing.empty()) {
            whyNot = missing + " is not installed (scripts/setup.sh installs it)";
            programsMissing = true;
            return;
        }
        if (!desktop.Start(whyNot)) {
            return;
        }
        setenv("DISPLAY", desktop.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        Application->Initialize();
        running = true;
    }
    void TearDown() override { Application->Shutdown(); }

    static inline VirtualDesktop desktop;
    static inline bool running = false;
    static inline bool programsMissing = false;
    static inline std::string whyNot;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The rectangle, on the X server, of the top-level window that holds the
// given window: the window manager's frame once it has reparented it, the
// window itself before. Null when the server cannot say.
QRect OuterRectOnServer(xcb_window_t window, bool& framed) {
    xcb_connection_t* connection = Connection();
    framed = false;
    if (connection == nullptr) {
        return {};
    }
    xcb_window_t topLevel = window;
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, topLevel), nullptr), &std::free);
        if (!tree) {
            return {};
        }
        if (tree->parent == tree->root) {
            break;
        }
        topLevel = tree->parent;
        framed = true;
    }
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, topLevel), nullptr), &std::free);
    if (!geometry) {
        return {};
    }
    const int border = 2 * geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
}

class FramedWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only a machine without the programs skips; one where they fail fails.
        if (DesktopEnvironment::programsMissing) {
            GTEST_SKIP() << "no desktop to frame the window: " << DesktopEnvironment::whyNot;
        }
        ASSERT_TRUE(DesktopEnvironment::running) << DesktopEnvironment::whyNot;
    }
    void TearDown() override { Application->DestroyForms(); }

    // Handles events until the window manager has framed the window at the
    // given outer size, or a few seconds have passed; returns the frame's
    // rectangle on the server at the end.
    static QRect WaitForFrame(TForm& form, QSize size, bool& framed) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        QRect outer;
        do {
            Application->ProcessMessages();
            outer = OuterRectOnServer(static_cast<xcb_window_t>(form.winId()), framed);
        } while (!(framed && outer.size() == size) && Clock::now() < deadline);
        return outer;
    }
};

TEST_F(FramedWindowTest, TheFramedMainWindowHasTheDesignedOuterBounds) {
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->Show();
    bool framed = false;
    WaitForFrame(*Form1, QSize(kDesignedWidth, kDesignedHeight), framed);
    ASSERT_TRUE(framed) << "the window manager never framed the window";
    // Whatever else the framing brings has arrived by now.
    const auto settled = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < settled) {
        Application->ProcessMessages();
    }
    const QRect outer = OuterRectOnServer(static_cast<xcb_window_t>(Form1->winId()), framed);

    EXPECT_EQ(outer.width(), kDesignedWidth) << "frame on the server";
    EXPECT_EQ(outer.height(), kDesignedHeight) << "frame on the server";
    EXPECT_EQ(outer.topLeft(), QPoint(192, 110)) << "frame on the server";
    EXPECT_EQ(QRect(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height()), QRect(192, 110, 956, 640));
    // The frame takes its room from the client area, not from the design.
    EXPECT_LT(Form1->ClientWidth(), kDesignedWidth);
    EXPECT_LT(Form1->ClientHeight(), kDesignedHeight);
}

}  // namespace
