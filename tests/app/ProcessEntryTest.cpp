// The process entry: no display, a main window run until it closes, and the
// exceptions that escape creating the main window.
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>

#include "app/Main.h"
#include "app/ProcessEntry.h"
#include "render/dxDevice8.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Passed to RunProcessEntry as the environment lookup: QT_QPA_PLATFORM reads as "offscreen" and
// every other name as unset, so the window can be created without a real screen.
const char* OffscreenOnly(const char* name) {
    return std::string(name) == "QT_QPA_PLATFORM" ? "offscreen" : nullptr;
}

// Every name reads as unset, which is the case the entry must report as having no display.
const char* NoDisplay(const char*) {
    return nullptr;
}

class ProcessEntryTest : public ::testing::Test {
protected:
    // Each test starts from the shared application with no main form; TearDown destroys the forms
    // so the next test's SetUp assertion can hold.
    void SetUp() override {
        EnsureApplication();
        ASSERT_EQ(Application->MainForm(), nullptr);
    }
    void TearDown() override { Application->DestroyForms(); }

    // Records the message boxes shown during a test; the tests read its calls to see whether a box
    // appeared and with what text and caption.
    MessageBoxLog boxes;
};

// A main form whose construction throws what the test gives it.
std::function<void()> throwFromConstructor;

// The constructor calls whatever throwFromConstructor holds, so that must be set before the entry
// builds the form; an empty std::function would throw std::bad_function_call instead.
class ThrowingForm : public TForm {
public:
    ThrowingForm() { throwFromConstructor(); }
};

// The failure has to leave no trace: status 1, stderr exactly the missing-display message and one
// newline, Form1 still null, no main form and no message box.
TEST_F(ProcessEntryTest, WithoutADisplayItSaysSoOnOneLineAndReturnsOne) {
    ::testing::internal::CaptureStderr();
    const int status = RunProcessEntry(Form1, NoDisplay);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, MissingDisplayMessage(NoDisplay) + "\n");
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(ProcessEntryTest, RunsTheMainWindowUntilItClosesAndReturnsZero) {
    bool formSeenRunning = false;
    QObject timerOwner;  // the timer goes with the test, even if the loop never ran
    // 100 ms after the loop starts, the timer records whether the form is visible with a device,
    // then closes the form; closing ends the loop, which lets RunProcessEntry return.
    QTimer::singleShot(100, &timerOwner, [&] {
        formSeenRunning = Form1 != nullptr && Form1->isVisible() && device != nullptr;
        if (Form1 != nullptr) {
            Form1->Close();
        }
    });
    // After the loop ends, the form is still the application's main form, but hidden, and the
    // device has been released.
    EXPECT_EQ(RunProcessEntry(Form1, OffscreenOnly), 0);
    EXPECT_TRUE(formSeenRunning);
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_FALSE(device);
    EXPECT_TRUE(boxes.Calls().empty());
}

// For every kind of exception, the entry returns 0, leaves the form pointer null and shows exactly
// one box captioned with the application title; only Exception's message is shown as text.
TEST_F(ProcessEntryTest, AnExceptionEscapingStartUpIsShownAndTheEntryReturnsZero) {
    struct Thrown {
        const char* name;
        std::function<void()> raise;
        std::string shown;
    };
    // Only the class library's Exception keeps its message.
    const Thrown cases[] = {
        {"Exception", [] { throw Exception("Cannot create window"); }, "Cannot create window"},
        {"std::exception", [] { throw std::runtime_error("bad window"); }, ""},
        {"other", [] { throw 42; }, ""},
    };
    for (const Thrown& thrown : cases) {
        SCOPED_TRACE(thrown.name);
        throwFromConstructor = thrown.raise;
        ThrowingForm* form = nullptr;
        // The log keeps growing across the cases, so each case counts from the size it had before.
        const size_t boxesBefore = boxes.Calls().size();
        EXPECT_EQ(RunProcessEntry(form, OffscreenOnly), 0);
        EXPECT_EQ(form, nullptr);
        EXPECT_EQ(Application->MainForm(), nullptr);
        ASSERT_EQ(boxes.Calls().size(), boxesBefore + 1);
        EXPECT_EQ(boxes.Calls().back().text, thrown.shown);
        EXPECT_EQ(boxes.Calls().back().caption, Application->Title());
    }
    // Cleared so that no later ThrowingForm reuses the last case's lambda.
    throwFromConstructor = nullptr;
}

}  // namespace
