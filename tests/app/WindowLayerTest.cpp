// The window layer on its own: the idle loop, the exception display, close
// actions, list clicks, frames shown by a panel and file filters.
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/SoftDevice.h"
#include "platform/d3d8/SoftwareAdapter.h"
#include "platform/d3d8/d3d8.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "tests/app/AppTestSupport.h"

namespace {

// A plain form as the application's main form, destroyed after each test.
class WindowLayerTest : public ::testing::Test {
protected:
    // Makes a plain form the main form, shows it and pumps messages a few times so the events its
    // showing queued are handled before the test starts. It then arms a watchdog timer on the
    // form: a Run that nobody terminates ends after 5 seconds and leaves timedOut set.
    void SetUp() override {
        EnsureApplication();
        Application->CreateForm(form);
        ASSERT_EQ(Application->MainForm(), form);
        form->Show();
        for (int i = 0; i < 5; ++i) {
            Application->ProcessMessages();
        }
        // A loop that waits for an event that never comes ends here, failing.
        QTimer::singleShot(5000, form, [this] {
            // Tests that call Run check this flag to tell their own Terminate apart from the
            // watchdog's.
            timedOut = true;
            Application->Terminate();
        });
    }
    void TearDown() override {
        // Idle handlers capture locals of the finished test body by reference, so one left
        // installed would touch dead variables on the next loop.
        Application->OnIdle = nullptr;
        // Destroys every created form and resets the pointers CreateForm filled in, so form is
        // null afterwards; the pending watchdog had the form as its context and is dropped with
        // it.
        Application->DestroyForms();
    }

    TForm* form = nullptr;
    bool timedOut = false;
    // Records each message box shown during a test; tests compare Calls() before and after an
    // action because records pile up across loop iterations.
    MessageBoxLog boxes;
};

// With done left false the loop calls OnIdle again without waiting for an event; the 50th call
// terminates, and timedOut staying false shows the watchdog did not end it.
TEST_F(WindowLayerTest, IdleHandlerThatIsNotDoneRunsAgainWithoutNewEvents) {
    int calls = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
        done = false;
        if (++calls == 50) {
            Application->Terminate();
        }
    };
    Application->Run();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(calls, 50);
}

TEST_F(WindowLayerTest, IdleHandlerThatIsDoneWaitsForTheNextEvent) {
    int calls = 0;
    std::vector<int> callsWhenTimersFired;
    // The handler leaves done as it received it, which the expected counts show means wait for the
    // next event before idling again.
    Application->OnIdle = [&](TObject*, bool&) { ++calls; };
    // The 200 ms timer records the count midway; the 400 ms timer records it again and ends the
    // loop.
    QTimer::singleShot(200, form, [&] { callsWhenTimersFired.push_back(calls); });
    QTimer::singleShot(400, form, [&] {
        callsWhenTimersFired.push_back(calls);
        Application->Terminate();
    });
    Application->Run();
    EXPECT_FALSE(timedOut);
    // One idle call before the first event; the first timer's event woke the
    // loop for one more, and then it waited again.
    EXPECT_EQ(callsWhenTimersFired, (std::vector<int>{1, 2}));
}

// Each kind of thrown value is caught by the loop and shown in one box: Exception and
// std::exception by their message text, anything else with empty text; the caption is the
// application title and the box has no owner.
TEST_F(WindowLayerTest, ExceptionEscapingAHandlerIsShownAndTheLoopGoesOn) {
    struct Thrown {
        const char* name;
        std::function<void()> raise;
        std::string shown;
    };
    const Thrown cases[] = {
        {"Exception", [] { throw Exception("Access violation"); }, "Access violation"},
        {"std::exception", [] { throw std::runtime_error("bad input"); }, "bad input"},
        {"other", [] { throw 42; }, ""},
    };
    for (const Thrown& thrown : cases) {
        SCOPED_TRACE(thrown.name);
        const size_t boxesBefore = boxes.Calls().size();
        int calls = 0;
        // On the first call the throw skips Terminate, so the loop must survive the exception and
        // idle a second time, where Terminate runs; hence calls is 2.
        Application->OnIdle = [&](TObject*, bool& done) {
            done = false;
            if (++calls == 1) {
                thrown.raise();
            }
            Application->Terminate();
        };
        Application->Run();
        EXPECT_EQ(calls, 2);
        // Exactly one new box per case, counted from the size before this case.
        ASSERT_EQ(boxes.Calls().size(), boxesBefore + 1);
        const win32::MessageBoxCall& box = boxes.Calls().back();
        EXPECT_EQ(box.text, thrown.shown);
        EXPECT_EQ(box.caption, Application->Title());
        EXPECT_EQ(box.owner, nullptr);
    }
}

// Paint, menu-click and list-click handlers that throw are each reported through a box carrying
// the exception's text.
TEST_F(WindowLayerTest, ExceptionsFromPaintMenuAndListHandlersAreShown) {
    TMenuItem item(form, "Item1", "Item");
    TListBox list(form->ClientArea(), "List1");
    list.setGeometry(0, 0, 100, 100);
    list.AddItem("only");
    list.show();
    struct Source {
        const char* name;
        std::function<void()> installThrower;
        std::function<void()> trigger;
    };
    const auto thrower = [](const char* text) { return [text](TObject*) { throw Exception(text); }; };
    const Source sources[] = {
        {"paint", [&] { form->OnPaint = thrower("paint"); },
         [&] {
             // Invalidate only queues a repaint; ProcessMessages delivers it so OnPaint runs
             // inside the trigger.
             form->Invalidate();
             Application->ProcessMessages();
         }},
        {"menu", [&] { item.OnClick = thrower("menu"); }, [&] { item.Click(); }},
        {"list", [&] { list.OnClick = thrower("list"); }, [&] { ClickListBox(list, 0); }},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        source.installThrower();
        source.trigger();
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().text, source.name);
    }
    // The form lives on until TearDown, and a later paint would throw again.
    form->OnPaint = nullptr;
}

// OnClose receives caHide as its default; caNone keeps the main form shown and the application
// running, while caHide hides it and terminates the application.
TEST_F(WindowLayerTest, CloseActionDecidesWhetherTheMainFormCloses) {
    TCloseAction answer = TCloseAction::caNone;
    int closeCalls = 0;
    form->OnClose = [&](TObject* sender, TCloseAction& action) {
        EXPECT_EQ(sender, form);
        EXPECT_EQ(action, TCloseAction::caHide);
        ++closeCalls;
        action = answer;
    };
    form->Close();
    EXPECT_EQ(closeCalls, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(Application->Terminated());

    answer = TCloseAction::caHide;
    form->Close();
    EXPECT_EQ(closeCalls, 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Application->Terminated());
}

// A form that looks, in its constructor body and in its OnCreate, at the
// reference CreateForm fills in.
class ProbeForm;
// CreateForm takes a reference to this pointer, which lets the probe's constructor and OnCreate
// compare it with this.
ProbeForm* probeForm = nullptr;

class ProbeForm : public TForm {
public:
    // referenceSetInConstructor is true only if CreateForm wrote the pointer before the
    // constructor body ran.
    ProbeForm() {
        referenceSetInConstructor = probeForm == this;
        OnCreate = [this](TObject*) { referenceSetOnCreate = probeForm == this; };
    }
    bool referenceSetInConstructor = false;
    bool referenceSetOnCreate = false;
};

// A second CreateForm leaves the first form as main form; DestroyForms then resets both pointers
// and the main form to null.
TEST_F(WindowLayerTest, CreateFormStoresTheFormBeforeItsConstructorRunsAndForgetsItWhenDestroyed) {
    Application->CreateForm(probeForm);
    ASSERT_NE(probeForm, nullptr);
    EXPECT_TRUE(probeForm->referenceSetInConstructor);
    EXPECT_TRUE(probeForm->referenceSetOnCreate);
    EXPECT_EQ(Application->MainForm(), form);
    Application->DestroyForms();
    EXPECT_EQ(probeForm, nullptr);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// A form whose construction fails after it was named.
class FailingForm : public TForm {
public:
    // Throws after CreateForm has already stored the pointer.
    FailingForm() { throw Exception("no window"); }
};

// CreateForm passes the exception on, resets the reference to null and leaves the main form as it
// was.
TEST_F(WindowLayerTest, AFormWhoseConstructorThrowsIsForgottenAndNotAdopted) {
    FailingForm* failing = nullptr;
    EXPECT_THROW(Application->CreateForm(failing), Exception);
    EXPECT_EQ(failing, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
}

// OnClick fires for each user click on an entry, even on the same one twice, and for a keyboard
// move; it does not fire for a click on no entry, for SetItemIndex or for Clear.
TEST_F(WindowLayerTest, ListClickRunsOnClickForEntriesOnlyAndCodeChangesDoNot) {
    TListBox list(form->ClientArea(), "List1");
    list.setGeometry(0, 0, 120, 200);
    list.show();
    for (const char* text : {"Objeto:0", "Objeto:1", "Objeto:2"}) {
        list.AddItem(text);
    }
    std::vector<int> clicked;
    list.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        clicked.push_back(list.ItemIndex());
    };
    EXPECT_EQ(list.ItemIndex(), -1);

    // Index -1 hits no entry: no OnClick and the selection stays -1.
    ClickListBox(list, -1);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(list.ItemIndex(), -1);

    ClickListBox(list, 1);
    ClickListBox(list, 1);
    EXPECT_EQ(clicked, (std::vector<int>{1, 1}));

    // Down from entry 1 selects entry 2 and counts as a click, giving the third element.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&list, &down);
    EXPECT_EQ(clicked, (std::vector<int>{1, 1, 2}));

    list.SetItemIndex(0);
    EXPECT_EQ(list.ItemIndex(), 0);
    // An index past the last entry clears the selection to -1 instead of keeping 0.
    list.SetItemIndex(7);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Still three clicks: SetItemIndex and Clear did not run OnClick.
    EXPECT_EQ(clicked.size(), 3u);
}

// A list scrolled down and then cleared and refilled starts again at its
// first entry, as a list box does; the view must not keep the old offset.
TEST_F(WindowLayerTest, ClearingAListScrollsItBackToTheTop) {
    // At 13 pixels per entry a 225-pixel-high list shows about 17 of the 191 entries, leaving room
    // to scroll.
    TListBox list(form->ClientArea(), "List1");
    list.setGeometry(8, 24, 233, 225);
    list.SetItemHeight(13);
    list.show();
    auto fill = [&list] {
        for (int i = 0; i < 191; ++i) {
            list.AddItem("Objeto:" + std::to_string(i));
        }
        // Lets the view lay out the new entries so the scroll bar's range is current before it is
        // read.
        Application->ProcessMessages();
    };
    fill();
    list.scrollToBottom();
    Application->ProcessMessages();
    // Guards the test's premise: the list really was scrolled away from the top.
    ASSERT_GT(list.verticalScrollBar()->value(), 0);

    list.Clear();
    fill();
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(list.indexAt(QPoint(2, 2)).row(), 0);
}

// PresentFrame copies width by height pixels, starting each row pitch words after the last, and
// makes each one opaque; input it cannot use leaves the last frame as it was.
TEST_F(WindowLayerTest, PanelShowsPresentedFramesRowByRowAndIgnoresUnusableOnes) {
    TPanel panel(form->ClientArea(), "Panel9");
    panel.setGeometry(0, 0, 3, 2);
    // Two rows of three pixels, four apart; the fourth of each row is padding.
    const uint32_t frame[] = {0x00112233, 0x00445566, 0x00778899, 0xDEADBEEF,
                              0x00AABBCC, 0x00DDEEFF, 0x00010203, 0xDEADBEEF};
    // Pitch 4 against width 3 skips the fourth word of each row.
    panel.PresentFrame(frame, 3, 2, 4);
    const QImage shown = panel.LastFrame();
    ASSERT_EQ(shown.size(), QSize(3, 2));
    // The source's top byte 00 is replaced by FF: 0x00112233 becomes 0xFF112233.
    EXPECT_EQ(shown.pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(shown.pixel(2, 0), 0xFF778899u);
    EXPECT_EQ(shown.pixel(0, 1), 0xFFAABBCCu);
    EXPECT_EQ(shown.pixel(2, 1), 0xFF010203u);
    // The widget's own painting shows the frame too: pixel (1, 1) is the fifth source word,
    // 0x00DDEEFF, made opaque.
    EXPECT_EQ(panel.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(1, 1), 0xFFDDEEFFu);

    struct Unusable {
        const char* name;
        const uint32_t* pixels;
        int width, height, pitch;
    };
    const Unusable unusable[] = {
        {"no pixels", nullptr, 3, 2, 3},
        {"zero width", frame, 0, 2, 4},
        {"negative height", frame, 3, -1, 4},
        {"pitch below width", frame, 3, 2, 2},
    };
    // Null pixels, zero width, negative height and a pitch below the width are each refused, and
    // LastFrame still equals the first frame.
    for (const Unusable& u : unusable) {
        SCOPED_TRACE(u.name);
        panel.PresentFrame(u.pixels, u.width, u.height, u.pitch);
        EXPECT_EQ(panel.LastFrame(), shown);
    }
}

// A device drawing on two threads hands each band of rows over on the
// thread that drew it; a frame shown before keeps its own pixels.
TEST_F(WindowLayerTest, PanelTakesAFramesRowsFromSeveralThreads) {
    TPanel panel(form->ClientArea(), "Panel10");
    panel.setGeometry(0, 0, 2, 2);
    const uint32_t before[] = {0x00000001, 0x00000002, 0x00000003, 0x00000004};
    panel.PresentFrame(before, 2, 2, 2);
    const QImage shown = panel.LastFrame();

    // A band with zero width is refused; a 2 by 2 one is accepted.
    EXPECT_FALSE(panel.BeginRows(0, 2));
    ASSERT_TRUE(panel.BeginRows(2, 2));
    const uint32_t frame[] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    // The two PresentRows calls, one on each thread, together cover both rows of the frame.
    std::thread other([&] { panel.PresentRows(frame, 2, 1, 2); });
    panel.PresentRows(frame, 2, 0, 1);
    other.join();
    // A band beyond the frame's rows is ignored, as the pixel checks below show.
    panel.PresentRows(frame, 2, 2, 5);  // rows the frame does not have
    // LastFrame is read only after EndRows has finished the frame.
    panel.EndRows();

    const QImage now = panel.LastFrame();
    ASSERT_EQ(now.size(), QSize(2, 2));
    // Pixel i sits at (i % 2, i / 2): i = 3 is (1, 1) and must be 0x00AABBCC made opaque.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(now.pixel(i % 2, i / 2), frame[i] | 0xFF000000u) << "pixel " << i;
    }
    // The image taken before the new frame still holds its own last pixel, so the new rows were
    // not written into its storage.
    EXPECT_EQ(shown.pixel(1, 1), 0xFF000004u) << "the earlier frame's copy is its own";
}

// A device drawing on two threads into the panel: every row of each frame
// reaches it, opaque.
TEST_F(WindowLayerTest, PanelShowsEveryRowOfADeviceDrawingOnTwoThreads) {
    // A device created on the panel's handle with two raster threads clears to a colour and
    // presents it; every pixel of the panel's frame must be that colour, opaque.
    TPanel panel(form->ClientArea(), "Panel11");
    panel.setGeometry(0, 0, 640, 400);
    IDirect3D8* direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    softd3d::SetRasterThreads(2);
    IDirect3DDevice8* device = nullptr;
    const HRESULT created = direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel.Handle(),
                                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    softd3d::SetRasterThreads(0);
    ASSERT_EQ(created, D3D_OK);
    ASSERT_EQ(dynamic_cast<softd3d::Device&>(*device).RasterThreads(), 2);
    // Two different colours, so a row left over from the first frame counts as wrong in the
    // second.
    for (const D3DCOLOR colour : {0x00102030u, 0x00405060u}) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const QImage shown = panel.LastFrame();
        ASSERT_EQ(shown.size(), QSize(640, 400));
        // Mismatches are counted rather than asserted one by one, giving one failure line for all
        // 256000 pixels.
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                wrong += shown.pixel(x, y) != (colour | 0xFF000000u) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << std::hex << colour;
    }
    device->Release();
    direct3D->Release();
}

// Description and pattern pairs separated by bars become Qt entries joined by two semicolons; the
// semicolons between patterns become single spaces, a description without a pattern or with an
// empty one is dropped, and an empty filter gives an empty result.
TEST(QtFileFilter, TurnsDescriptionPatternPairsIntoQtEntries) {
    struct FilterCase {
        const char* filter;
        const char* expected;
    };
    const FilterCase cases[] = {
        {"Tomb Raider 4|*.tr4", "Tomb Raider 4 (*.tr4)"},
        {"Levels|*.tr4;*.TR4|All|*.*", "Levels (*.tr4 *.TR4);;All (*.*)"},
        {"Levels|*.tr4; *.trc", "Levels (*.tr4 *.trc)"},
        {"Levels|*.tr4|Dangling", "Levels (*.tr4)"},
        {"Empty||Levels|*.tr4", "Levels (*.tr4)"},
        {"", ""},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(QtFileFilter(c.filter), c.expected);
    }
}

}  // namespace
