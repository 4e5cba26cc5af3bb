/*
 * Lists a level's moveables and statics, shows the chosen one posed on a device of its own, and
 * plays its animations against a wall clock. The constructor makes the controls and the device,
 * then hooks the timer to Tick and the loaded level's LevelChanged signal to ShowLevel. ShowLevel
 * drops everything through Forget, prepares its own pages and buffers from the level record, and
 * fills entries in list-row order. Picking a row runs SelectObject, then SelectAnimation, which
 * reframes, relabels and draws; SetPlaying starts the timer, and each Tick turns elapsed time into
 * a stored frame.
 */
#include "app/ObjectsForm.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "app/LoadedLevel.h"
#include "geometry/ViewerFrame.h"
#include "level/Lista_Mesh.h"
#include "model/ObjectView.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"

namespace {

// Tick uses this to turn elapsed milliseconds into game frames.
constexpr int kGameFramesPerSecond = 30;
// The timer runs faster than the game so that no game frame is skipped.
constexpr int kTimerMilliseconds = 10;
// The side of the square view panel. The lists start at y 8 and are kViewSide + 32 high, so their
// bottom edge meets the buttons' bottom at kViewSide + 16 + 24.
constexpr int kViewSide = 400;
// The view is square.
constexpr float kViewAspect = 1.0f;

// Only exactly one takes the singular: 1 mesh, 0 meshes, 20 meshes.
std::string Counted(uint32_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace

// If CreateDevice leaves device null, the window still lists objects, because Draw, FrameSelection
// and CanSteer each test device first.
TObjectsForm::TObjectsForm(dxMain& context, const LoadedLevel& loaded)
    : viewControl(ViewerProjection(kViewAspect)), context(context), loaded(loaded) {
    CreateControls();
    context.CreateDevice(ViewPanel->Handle(), true, device);
    if (device) {
        SetUpViewerDevice(*device, kViewAspect);
    }
    timer.setInterval(kTimerMilliseconds);
    QObject::connect(&timer, &QTimer::timeout, [this] { InvokeHandler(this, [this] { Tick(); }); });
    // Each level change relists from scratch, so library and the buffers are never kept from a
    // level that has been replaced.
    QObject::connect(&loaded, &LoadedLevel::LevelChanged, this, [this] { ShowLevel(); });
    ShowLevel();
}

TObjectsForm::~TObjectsForm() {
    timer.stop();
    // Forget releases the buffers before the pages while device, declared first and so destroyed
    // last, is still alive.
    Forget();
}

void TObjectsForm::CreateControls() {
    setObjectName(QStringLiteral("ObjectsForm"));
    SetCaption("Objects");
    setFont(ControlFont(-11, false));
    SetBounds(220, 140, 880, 480);
    QWidget* client = ClientArea();
    ObjectList = new TListBox(client, "ObjectList");
    ObjectList->setGeometry(8, 8, 248, kViewSide + 32);
    ViewPanel = new TPanel(client, "ViewPanel");
    ViewPanel->setGeometry(264, 8, kViewSide, kViewSide);
    ViewPanel->SetCaption("");
    AnimationList = new TListBox(client, "AnimationList");
    AnimationList->setGeometry(672, 8, 192, kViewSide + 32);
    PlayButton = new QPushButton(QStringLiteral("Play"), client);
    PlayButton->setObjectName(QStringLiteral("PlayButton"));
    PlayButton->setGeometry(264, kViewSide + 16, 80, 24);
    StepButton = new QPushButton(QStringLiteral("Step"), client);
    StepButton->setObjectName(QStringLiteral("StepButton"));
    StepButton->setGeometry(352, kViewSide + 16, 80, 24);
    FrameLabel = new QLabel(client);
    FrameLabel->setObjectName(QStringLiteral("FrameLabel"));
    FrameLabel->setGeometry(440, kViewSide + 16, 224, 24);

    ObjectList->OnClick = Closure(this, &TObjectsForm::ObjectListClick);
    AnimationList->OnClick = Closure(this, &TObjectsForm::AnimationListClick);
    QObject::connect(PlayButton, &QPushButton::clicked,
                     [this] { InvokeHandler(this, [this] { PlayButtonClick(this); }); });
    QObject::connect(StepButton, &QPushButton::clicked,
                     [this] { InvokeHandler(this, [this] { StepButtonClick(this); }); });
    OnClose = Closure(this, &TObjectsForm::FormClose);
    // Space plays and pauses wherever the focus is in the window, as it
    // pauses the main panel's spin.
    auto* playKey = new QAction(this);
    playKey->setShortcut(Qt::Key_Space);
    addAction(playKey);
    QObject::connect(playKey, &QAction::triggered, [this] { InvokeHandler(this, [this] { PlayButtonClick(this); }); });
    steering = std::make_unique<PanelSteering>(
        *ViewPanel, viewControl,
        PanelSteering::Window{.canSteer = [this] { return CanSteer(); },
                              .viewChanged = [this] { ShowSteeredView(); },
                              .frame = [this] {
                                  FrameSelection();
                                  Draw();
                              }});
}

std::string TObjectsForm::DescribeMoveable(const MoveableModel& model) {
    return "Moveable " + std::to_string(model.record.objectID) + " \u00B7 " +
           Counted(model.record.numMeshes, "mesh", "meshes") + " \u00B7 " +
           Counted(model.animationCount, "animation", "animations");
}

std::string TObjectsForm::DescribeStatic(const StaticModel& model) {
    return "Static " + std::to_string(model.record.id);
}

void TObjectsForm::Forget() {
    SetPlaying(false);
    // selected and entries are cleared along with library, because both index into it.
    selected.reset();
    // With nothing selected there is no view to keep.
    viewControl = ViewControl(ViewerProjection(kViewAspect));
    entries.clear();
    library = nullptr;
    // The buffers go before the pages they point at.
    opened.meshList.reset();
    opened.textures.reset();
    ObjectList->Clear();
    AnimationList->Clear();
    FrameLabel->clear();
}

void TObjectsForm::ShowLevel() {
    Forget();
    // With no level shown or no object library, the view is only cleared and presented.
    if (!loaded.Shown() || loaded.Objects() == nullptr) {
        Draw();
        return;
    }
    // device may be null here; the pages are made at the depth the context chooses.
    opened = PrepareLevel(loaded.Level(), device.get(), ChoosePageDepth(context));
    library = loaded.Objects();
    for (std::size_t i = 0; i < library->Moveables().size(); ++i) {
        entries.push_back({false, i});
        ObjectList->AddItem(DescribeMoveable(library->Moveables()[i]));
    }
    for (std::size_t i = 0; i < library->Statics().size(); ++i) {
        entries.push_back({true, i});
        ObjectList->AddItem(DescribeStatic(library->Statics()[i]));
    }
    // -1 names no mesh, so the first moveable is chosen. A level with statics but no moveables
    // stays unselected and gets only the clear below.
    ShowObjectUsing(-1);
    if (!selected) {
        Draw();
    }
}

// The moveables are listed first, in library order, so row i is moveable i.
void TObjectsForm::ShowObjectUsing(int32_t mesh) {
    if (library == nullptr || library->Moveables().empty()) {
        return;
    }
    const std::vector<MoveableModel>& moveables = library->Moveables();
    const auto uses = [mesh](const MoveableModel& model) {
        return std::find(model.meshes.begin(), model.meshes.end(), mesh) != model.meshes.end();
    };
    // If mesh 5 is used by moveables 2 and 4, find_if stops at 2 and row 2 is selected; a mesh
    // that no moveable uses falls back to row 0.
    const auto user = mesh < 0 ? moveables.end() : std::find_if(moveables.begin(), moveables.end(), uses);
    SelectObject(user == moveables.end() ? 0 : static_cast<int>(user - moveables.begin()));
}

void TObjectsForm::ShowMoveable(std::size_t moveable) {
    if (library != nullptr && moveable < library->Moveables().size()) {
        SelectObject(static_cast<int>(moveable));
    }
}

void TObjectsForm::ObjectListClick(TObject*) {
    SelectObject(ObjectList->ItemIndex());
}

void TObjectsForm::SelectObject(int index) {
    // Negative or out-of-range rows are ignored and the selection stays as it is.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        return;
    }
    ObjectList->SetItemIndex(index);
    SetPlaying(false);
    selected = entries[static_cast<std::size_t>(index)];
    AnimationList->Clear();
    // Statics have no animations, so their list stays empty and SelectAnimation gets -1.
    if (!selected->isStatic) {
        const MoveableModel& model = library->Moveables()[selected->index];
        for (uint32_t a = 0; a < model.animationCount; ++a) {
            // A zero-frame animation is still listed, as empty, so row a stays animation a.
            const uint32_t frames = ModelFrameCount(*library, model, a);
            AnimationList->AddItem("Animation " + std::to_string(a) + " \u00B7 " +
                                   (frames == 0 ? std::string("empty") : Counted(frames, "frame", "frames")));
        }
    }
    SelectAnimation(AnimationList->Count() > 0 ? 0 : -1);
}

void TObjectsForm::AnimationListClick(TObject*) {
    const int index = AnimationList->ItemIndex();
    if (index >= 0) {
        SetPlaying(false);
        SelectAnimation(index);
    }
}

void TObjectsForm::SelectAnimation(int index) {
    AnimationList->SetItemIndex(index);
    // -1 maps to animation 0; FrameCount and FrameRate ignore it for statics.
    animation = index < 0 ? 0 : static_cast<uint32_t>(index);
    shownFrame = 0;
    // Framing comes before drawing, so the first draw of a new pick already has its camera.
    FrameSelection();
    ShowFrameLabel();
    Draw();
}

uint32_t TObjectsForm::FrameCount() const {
    if (!selected || selected->isStatic) {
        return 0;
    }
    return ModelFrameCount(*library, library->Moveables()[selected->index], animation);
}

uint32_t TObjectsForm::FrameRate() const {
    if (!selected || selected->isStatic) {
        return 1;
    }
    const MoveableModel& model = library->Moveables()[selected->index];
    const std::optional<AnimationRecord> record = library->Animation(model.firstAnimation + animation);
    // A missing record or a rate of 0 gives 1, so Tick never divides by zero.
    return record && record->frameRate > 0 ? record->frameRate : 1;
}

void TObjectsForm::PlayButtonClick(TObject*) {
    SetPlaying(!playing);
}

void TObjectsForm::StepButtonClick(TObject*) {
    SetPlaying(false);
    const uint32_t frames = FrameCount();
    if (frames == 0) {
        return;
    }
    // Wraps: with 5 frames, frame 4 steps to 0.
    shownFrame = (shownFrame + 1) % frames;
    ShowFrameLabel();
    Draw();
}

void TObjectsForm::FormClose(TObject*, TCloseAction&) {
    SetPlaying(false);
}

// Plays on from the frame shown: the game steps one stored frame every
// frameRate of its 30 frames a second.
void TObjectsForm::SetPlaying(bool play) {
    // An animation of 0 or 1 frames never plays, so the button stays at Play.
    playing = play && FrameCount() > 1;
    PlayButton->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    if (playing) {
        // The start is backdated by the game frames already passed, so play resumes on the shown
        // frame: shownFrame 3 at frameRate 2 starts at game frame 6.
        gameFrameAtStart = uint64_t{shownFrame} * FrameRate();
        clock.start();
        timer.start();
    } else {
        timer.stop();
    }
}

void TObjectsForm::Tick() {
    const uint32_t frames = FrameCount();
    if (!playing || frames == 0) {
        return;
    }
    // Continuing that example, 500 ms later gameFrame = 6 + 500 × 30 / 1000 = 21, and with 8
    // frames the stored frame is 21 / 2 % 8 = 2.
    const uint64_t gameFrame = gameFrameAtStart + static_cast<uint64_t>(clock.elapsed()) * kGameFramesPerSecond / 1000;
    const auto frame = static_cast<uint32_t>(gameFrame / FrameRate() % frames);
    // The 10 ms timer fires several times per game frame; only a change of stored frame redraws.
    if (frame != shownFrame) {
        shownFrame = frame;
        ShowFrameLabel();
        Draw();
    }
}

void TObjectsForm::ShowFrameLabel() {
    const uint32_t frames = FrameCount();
    FrameLabel->setText(frames == 0 ? QString()
                                    : QStringLiteral("Frame %1 of %2").arg(shownFrame + 1).arg(frames));
}

void TObjectsForm::FrameSelection() {
    if (!device || !selected) {
        return;
    }
    std::vector<Vector3d> points;
    if (selected->isStatic) {
        if (opened.meshList) {
            points = MeshVertices(*opened.meshList, library->Statics()[selected->index].mesh);
        }
    } else {
        const MoveableModel& model = library->Moveables()[selected->index];
        // At least one pose is taken, so a moveable whose animation has no frames is still framed
        // at frame 0.
        const uint32_t frames = std::max<uint32_t>(FrameCount(), 1);
        for (uint32_t f = 0; f < frames; ++f) {
            const std::vector<Vector3d> posed =
                AssembledVertices(model, PoseModel(*library, model, animation, f), opened.meshList.get());
            points.insert(points.end(), posed.begin(), posed.end());
        }
    }
    // With no points a default Bounds3d is framed, so an object without vertices still gets a
    // camera.
    viewControl.Frame(DisplayBounds(BoundsOf(points).value_or(Bounds3d{})), ViewPanel->ClientWidth(),
                      ViewPanel->ClientHeight());
    AimViewerCamera(*device, viewControl.View().camera);
}

bool TObjectsForm::CanSteer() const {
    return device && selected;
}

void TObjectsForm::ShowSteeredView() {
    AimViewerCamera(*device, viewControl.View().camera);
    Draw();
}

void TObjectsForm::Draw() {
    if (!device) {
        return;
    }
    device->Clear(true);
    // The object stands still: no spin.
    const D3DXMATRIX placement = viewControl.View().placement.World(0.0f);
    // Without prepared buffers only the cleared view is presented.
    if (selected && opened.meshList) {
        if (selected->isStatic) {
            DrawStaticMesh(*device, *opened.meshList, library->Statics()[selected->index].mesh, placement);
        } else {
            const MoveableModel& model = library->Moveables()[selected->index];
            DrawPosedObject(*device, *opened.meshList, model, PoseModel(*library, model, animation, shownFrame),
                            placement);
        }
    }
    device->Present();
}
