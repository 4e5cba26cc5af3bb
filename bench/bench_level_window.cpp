// The Level window walked as a user walks it. The viewer's main window runs
// as the process entry runs it (on Qt's offscreen platform when there is no
// display), opens a level as if chosen in the file dialog and opens File >
// Level...; the middle room of the room list is picked (which frames it),
// View > Walk is checked, and 120 inputs go to the view: presses of W, S, A
// and D, and left drags that look about, a mouse event a step. A step is
// timed from its input to the end of the loop turn that handles it: the
// frame drawn and presented, the panel painted and the main window's idle
// frame drawn, as the viewer's message loop turns. A drag's press and
// release draw nothing.
//
// Counters: fps, the median step's rate; slowest_ms, the longest step;
// steps_over_16ms, the steps longer than a frame at 60 Hz (a stutter);
// rooms_min and rooms_max, the fewest and most rooms a step's frame drew.
//
// Levels: the demo level (tools/tr4demo, two rooms) and the seeded 200-room
// level of bench_render.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/LevelForm.h"
#include "app/Main.h"
#include "bench/BenchStats.h"
#include "level/writer/LevelWriter.h"
#include "level/writer/RoomLevel.h"
#include "platform/win32/MessageBox.h"
#include "tools/tr4demo/DemoLevel.h"

namespace {

constexpr int kWalkSteps = 120;
constexpr double kFrameAt60HzMs = 1000.0 / 60.0;

// One step of the walk: one input the view panel gets. Mouse inputs are
// at dx pixels right of the panel's middle, the left button held.
struct Step {
    enum class Input { Key, Press, Move, Release } input;
    int keyOrDx;
};

// Forward, a look to the right, back again, a look back to the left, a
// sidestep each way: the camera walks among the same rooms and ends each
// round where it began.
constexpr Step kWalkRound[] = {
    {Step::Input::Key, Qt::Key_W},    {Step::Input::Key, Qt::Key_W},     {Step::Input::Key, Qt::Key_W},
    {Step::Input::Press, 0},          {Step::Input::Move, 20},           {Step::Input::Move, 40},
    {Step::Input::Release, 40},       {Step::Input::Key, Qt::Key_W},     {Step::Input::Key, Qt::Key_W},
    {Step::Input::Key, Qt::Key_W},    {Step::Input::Key, Qt::Key_S},     {Step::Input::Key, Qt::Key_S},
    {Step::Input::Key, Qt::Key_S},    {Step::Input::Press, 0},           {Step::Input::Move, -20},
    {Step::Input::Move, -40},         {Step::Input::Release, -40},       {Step::Input::Key, Qt::Key_S},
    {Step::Input::Key, Qt::Key_S},    {Step::Input::Key, Qt::Key_S},     {Step::Input::Key, Qt::Key_D},
    {Step::Input::Key, Qt::Key_D},    {Step::Input::Key, Qt::Key_A},     {Step::Input::Key, Qt::Key_A},
};

void SendMouse(QWidget& panel, QEvent::Type type, int dx, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPoint at(panel.width() / 2 + dx, panel.height() / 2);
    QMouseEvent event(type, at, panel.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&panel, &event);
}

void SendKey(QWidget& panel, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&panel, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&panel, &release);
}

void Send(QWidget& panel, const Step& step) {
    switch (step.input) {
        case Step::Input::Key:
            SendKey(panel, step.keyOrDx);
            break;
        case Step::Input::Press:
            SendMouse(panel, QEvent::MouseButtonPress, step.keyOrDx, Qt::LeftButton, Qt::LeftButton);
            break;
        case Step::Input::Move:
            SendMouse(panel, QEvent::MouseMove, step.keyOrDx, Qt::NoButton, Qt::LeftButton);
            break;
        case Step::Input::Release:
            SendMouse(panel, QEvent::MouseButtonRelease, step.keyOrDx, Qt::LeftButton, Qt::NoButton);
            break;
    }
}

// The viewer on the level file, its Level window open, walked; the steps'
// times go to the counters.
void WalkLevelWindow(benchmark::State& state, const std::vector<uint8_t>& levelImage) {
    const TemporaryFile file(levelImage);
    Application->CreateForm(Form1);
    Form1->Show();
    Form1->OpenNamedSource(file.path());
    Form1->Level1->Click();
    Application->ProcessMessages();
    TLevelForm* form = Form1->LevelWindow();
    if (form == nullptr || form->Scene() == nullptr) {
        state.SkipWithError("the Level window did not open the level");
        Application->DestroyForms();
        return;
    }
    form->SelectRoom(form->RoomList->Count() / 2);
    form->Walk1->Click();
    // The window's first paint of its list, label and menu is done before
    // the walk starts, as it is by the time a user starts walking.
    for (int turn = 0; turn < 5; ++turn) {
        Application->HandleMessage();
    }
    std::vector<double> stepsMs;
    uint32_t roomsMin = UINT32_MAX;
    uint32_t roomsMax = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Send(*form->ViewPanel, kWalkRound[stepsMs.size() % std::size(kWalkRound)]);
        Application->HandleMessage();
        stepsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        roomsMin = std::min(roomsMin, form->Drawn().rooms);
        roomsMax = std::max(roomsMax, form->Drawn().rooms);
    }
    const double medianMs = bench_stats::Median(stepsMs);
    state.counters["fps"] = medianMs > 0.0 ? 1000.0 / medianMs : 0.0;
    state.counters["slowest_ms"] = *std::max_element(stepsMs.begin(), stepsMs.end());
    state.counters["steps_over_16ms"] = static_cast<double>(
        std::count_if(stepsMs.begin(), stepsMs.end(), [](double ms) { return ms > kFrameAt60HzMs; }));
    state.counters["rooms_min"] = roomsMin;
    state.counters["rooms_max"] = roomsMax;
    Form1->Close();
    Application->DestroyForms();
}

void BM_LevelWindowWalk_Demo(benchmark::State& state) {
    WalkLevelWindow(state, WriteLevelFile(MakeDemoLevel()));
}

void BM_LevelWindowWalk_Rooms(benchmark::State& state) {
    WalkLevelWindow(state, WriteLevelFile(MakeRoomLevel(RoomLevelShape{})));
}

BENCHMARK(BM_LevelWindowWalk_Demo)->Iterations(kWalkSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelWindowWalk_Rooms)->Iterations(kWalkSteps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // The viewer remembers levels it opened: here in a folder of the run's own.
    const QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    // The texture-depth notice is answered as a user answers it.
    win32::SetMessageBoxHandler([](const win32::MessageBoxCall&) { return IDOK; });
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Application->Shutdown();
    return 0;
}
