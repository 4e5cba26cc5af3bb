/*
 * Shows the loaded level in a window of its own, with its own device, texture pages, buffers,
 * scene and view rebuilt by ShowLevel each time LevelChanged fires. The View menu's check items
 * feed DrawOptions, which both drawing and picking read, and every change to the camera ends in
 * Draw. The panel's mouse and key handlers are wrapped: the form keeps walking, looking and
 * click-picking for itself and hands everything else to the saved PanelSteering handlers. Picks
 * are named by NamePick and passed out through Links::picked, and File > Export writes the shown
 * scene through ExportLevelSceneToFile.
 */
#include "app/LevelForm.h"

#include <QFileDialog>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "app/LoadedLevel.h"
#include "export/ExportError.h"
#include "export/LevelSceneExport.h"
#include "geometry/ViewerFrame.h"
#include "level/Lista_Mesh.h"
#include "model/ObjectModels.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/VirtualKeys.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"

namespace {

constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
// 640 / 480 gives 1.333..., used for both the device set-up and the steered projection.
constexpr float kViewAspect = static_cast<float>(kViewWidth) / static_cast<float>(kViewHeight);
// A press that moves fewer pixels than this is a click, not a drag.
constexpr int kClickSlack = 3;
// The steered camera may zoom out to this many times the framed far plane.
constexpr float kZoomOutRoom = 4.0f;

// Only exactly one takes the singular: Counted(1, "room", "rooms") is "1 room", while 0 gives "0
// rooms".
std::string Counted(uint64_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// A room with 120 faces marked as water reads "Room 3 · 120 faces · water"; the water part is left
// off otherwise.
std::string RoomEntry(uint32_t number, const SceneRoom& room) {
    return "Room " + std::to_string(number) + " \u00B7 " + Counted(room.faces.size(), "face", "faces") +
           (room.water ? " \u00B7 water" : "");
}

// A function-local static, so every TLevelForm shares one handler; it stays empty, and the dialog
// is used, until SetSaveHandler fills it.
TLevelForm::SaveHandler& CurrentSaveHandler() {
    static TLevelForm::SaveHandler handler;
    return handler;
}

std::optional<std::string> AskWithDialog(QWidget* parent) {
    const QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Level"), QString(),
                                                      QStringLiteral("glTF binary (*.glb);;glTF (*.gltf)"));
    // The dialog returns an empty string when cancelled, which becomes nullopt, the same answer a
    // handler gives for a cancel.
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file.toStdString();
}

}  // namespace

// The scene's arrays are read with at(), so an index beyond them throws std::out_of_range rather
// than reading past the end. An item reaches its moveable through its posed entry, and its name
// uses that moveable's objectID. A room face leaves mesh at -1 and moveable empty.
PickedThing NamePick(const LevelScene& scene, const ObjectLibrary& objects, const LevelPick& pick) {
    PickedThing thing;
    thing.kind = pick.kind;
    thing.room = pick.room;
    const std::string inRoom = " in room " + std::to_string(pick.room);
    switch (pick.kind) {
        case PickedKind::RoomFace:
            thing.name = "room " + std::to_string(pick.room);
            break;
        case PickedKind::Static: {
            const SceneStatic& placed = scene.statics.at(pick.index);
            thing.mesh = placed.mesh;
            thing.name = "static " + std::to_string(placed.indexInRoom) + " (mesh " + MeshLabel(placed.mesh) + ")" +
                         inRoom;
            break;
        }
        case PickedKind::Item: {
            const SceneItem& item = scene.items.at(pick.index);
            const std::size_t moveable = scene.posedMoveables.at(item.posed).moveable;
            thing.moveable = moveable;
            thing.name = "item " + std::to_string(item.item) + ": moveable " +
                         std::to_string(objects.Moveables().at(moveable).record.objectID) + inRoom;
            break;
        }
    }
    return thing;
}

// device is left null when the context cannot make one; every later draw then returns early and no
// view is built. The connection is tied to this, so it ends with the form.
TLevelForm::TLevelForm(dxMain& context, const LoadedLevel& loaded, Links links)
    : viewControl(ViewerProjection(kViewAspect)), context(context), loaded(loaded), links(std::move(links)) {
    CreateControls();
    context.CreateDevice(ViewPanel->Handle(), true, device);
    if (device) {
        SetUpViewerDevice(*device, kViewAspect);
    }
    QObject::connect(&loaded, &LoadedLevel::LevelChanged, this, [this] { ShowLevel(); });
    ShowLevel();
}

// Forget releases the view before the scene, mesh list and pages it draws with, which member
// destruction order alone would not guarantee for opened.
TLevelForm::~TLevelForm() { Forget(); }

void TLevelForm::CreateControls() {
    setObjectName(QStringLiteral("LevelForm"));
    SetCaption("Level");
    setFont(ControlFont(-11, false));
    // 640 + 232 by 480 + 64 gives 872 x 544: the 208-wide room list, the view and the drawn-count
    // line below it.
    SetBounds(180, 100, kViewWidth + 232, kViewHeight + 64);
    QWidget* client = ClientArea();
    RoomList = new TListBox(client, "RoomList");
    RoomList->setGeometry(8, 8, 208, kViewHeight + 24);
    ViewPanel = new TPanel(client, "ViewPanel");
    ViewPanel->setGeometry(224, 8, kViewWidth, kViewHeight);
    ViewPanel->SetCaption("");
    DrawnLabel = new QLabel(client);
    DrawnLabel->setObjectName(QStringLiteral("DrawnLabel"));
    DrawnLabel->setGeometry(224, kViewHeight + 12, kViewWidth, 20);
    RoomList->OnClick = Closure(this, &TLevelForm::RoomListClick);
    CreateMenu();
    CreateSteering();
}

void TLevelForm::CreateMenu() {
    Menu = new TMainMenu(this, "Menu");
    File1 = new TMenuItem(this, "File1", "File");
    ExportLevel1 = new TMenuItem(this, "ExportLevel1", "Export Level...");
    Close1 = new TMenuItem(this, "Close1", "Close");
    File1->Add(ExportLevel1);
    File1->Add(Close1);
    ExportLevel1->OnClick = Closure(this, &TLevelForm::ExportLevel1Click);
    Menu->Add(File1);
    Close1->OnClick = [this](TObject*) { Close(); };

    View1 = new TMenuItem(this, "View1", "View");
    FrameLevel1 = new TMenuItem(this, "FrameLevel1", "Frame Level");
    FrameLevel1->OnClick = Closure(this, &TLevelForm::FrameLevel1Click);
    View1->Add(FrameLevel1);
    View1->Add(new TMenuItem(this, "N1", "-"));
    // item is a reference to the member pointer, so the loop's assignment fills RoomLighting1
    // through WaterTint1 themselves. Their initial checks come from a default LevelDrawOptions, so
    // the menu starts out agreeing with the default drawing.
    struct Switch {
        TMenuItem*& item;
        const char* name;
        const char* caption;
        bool checked;
    };
    const LevelDrawOptions defaults;
    const Switch switches[] = {
        {RoomLighting1, "RoomLighting1", "Room Lighting", defaults.roomLighting},
        {Statics1, "Statics1", "Statics", defaults.statics},
        {Items1, "Items1", "Items", defaults.items},
        {FlippedRooms1, "FlippedRooms1", "Flipped Rooms", defaults.flippedRooms},
        {WaterTint1, "WaterTint1", "Water Tint", defaults.waterTint},
    };
    for (const Switch& option : switches) {
        option.item = new TMenuItem(this, option.name, option.caption);
        option.item->SetAutoCheck(true);
        option.item->SetChecked(option.checked);
        option.item->OnClick = [this](TObject*) { Draw(); };
        View1->Add(option.item);
    }
    View1->Add(new TMenuItem(this, "N2", "-"));
    // Walk has no click handler of its own: MouseDown reads its check at each press.
    Walk1 = new TMenuItem(this, "Walk1", "Walk");
    Walk1->SetAutoCheck(true);
    View1->Add(Walk1);
    Menu->Add(View1);
    setMenuBar(Menu);
}

void TLevelForm::CreateSteering() {
    // The handlers saved below are whatever the panel holds at that moment, so they must be copied
    // after the steering is made and before the form installs its own.
    steering = std::make_unique<PanelSteering>(
        *ViewPanel, viewControl,
        PanelSteering::Window{.canSteer = [this] { return CanSteer(); },
                              .viewChanged = [this] { FollowSteering(); },
                              .frame = [this] { FrameLevel1Click(this); }});
    // The window sees the panel's input first: walking, looking and picking
    // are its own, the rest is the steering's.
    steerMouseDown = ViewPanel->OnMouseDown;
    steerMouseMove = ViewPanel->OnMouseMove;
    steerMouseUp = ViewPanel->OnMouseUp;
    steerKeyDown = ViewPanel->OnKeyDown;
    ViewPanel->OnMouseDown = Closure(this, &TLevelForm::MouseDown);
    ViewPanel->OnMouseMove = Closure(this, &TLevelForm::MouseMove);
    ViewPanel->OnMouseUp = Closure(this, &TLevelForm::MouseUp);
    ViewPanel->OnKeyDown = Closure(this, &TLevelForm::KeyDown);
}

LevelDrawOptions TLevelForm::DrawOptions() const {
    LevelDrawOptions options;
    options.roomLighting = RoomLighting1->Checked();
    options.statics = Statics1->Checked();
    options.items = Items1->Checked();
    options.flippedRooms = FlippedRooms1->Checked();
    options.waterTint = WaterTint1->Checked();
    return options;
}

void TLevelForm::Forget() {
    // A press still in progress is dropped so that its release cannot pick in a scene that is
    // gone.
    press.reset();
    // The view goes before the scene, pages and buffers it draws with, and
    // the buffers before the pages they point at.
    view.reset();
    scene.reset();
    opened.meshList.reset();
    opened.textures.reset();
    drawn = {};
    RoomList->Clear();
    DrawnLabel->clear();
}

void TLevelForm::ShowLevel() {
    Forget();
    // With nothing shown, Draw still runs, clearing the panel and emptying the label because there
    // is no view.
    if (!loaded.Shown() || loaded.Objects() == nullptr) {
        Draw();
        return;
    }
    // The pages and buffers are made on this form's device, not the main window's; device may be
    // null here.
    opened = PrepareLevel(loaded.Level(), device.get(), ChoosePageDepth(context));
    scene = std::make_unique<LevelScene>(BuildLevelScene(loaded.Level(), *loaded.Objects()));
    for (uint32_t room = 0; room < scene->rooms.size(); ++room) {
        RoomList->AddItem(RoomEntry(room, scene->rooms[room]));
    }
    if (device) {
        view = std::make_unique<LevelView>(*device, *scene, opened.textures.get(), opened.meshList.get(),
                                           *loaded.Objects());
    }
    // Framing selects no room and redraws, so a new level always opens on the whole level.
    FrameLevel1Click(this);
}

void TLevelForm::FrameLevel1Click(TObject*) {
    RoomList->SetItemIndex(-1);
    if (view) {
        FrameBoxInView(view->LevelBox());
    }
    Draw();
}

void TLevelForm::RoomListClick(TObject*) {
    SelectRoom(RoomList->ItemIndex());
}

void TLevelForm::SelectRoom(int room) {
    // The list holds one entry per scene room, so its count bounds the room index.
    if (!view || room < 0 || room >= RoomList->Count()) {
        return;
    }
    RoomList->SetItemIndex(room);
    FrameBoxInView(view->RoomBox(static_cast<uint32_t>(room)));
    Draw();
}

void TLevelForm::FrameBoxInView(const Bounds3d& box) {
    camera = FrameBox(box, ViewPanel->ClientWidth(), ViewPanel->ClientHeight());
    // The far plane is four times the framed one, leaving the steering room to zoom out before the
    // level is clipped.
    viewControl.SetProjection({camera.fovY, camera.aspect, camera.zNear, camera.zFar * kZoomOutRoom});
    viewControl.SetView(ViewFrame{ViewerCamera{camera.eye, camera.target, camera.up}, ModelPlacement{}});
}

void TLevelForm::FollowSteering() {
    const ViewerCamera& steered = viewControl.View().camera;
    camera.eye = steered.eye;
    camera.target = steered.target;
    camera.up = steered.up;
    if (view) {
        // Only eye, target and up are taken from the steered view; the projection set when framing
        // stays as it was.
        HugDepth(camera, view->LevelBox());
    }
    Draw();
}

bool TLevelForm::CanSteer() const {
    return view != nullptr;
}

void TLevelForm::Draw() {
    if (!device) {
        return;
    }
    device->Clear(true);
    // Without a view the stats are zeroed, so Drawn() reports nothing drawn.
    drawn = view ? view->Draw(camera, DrawOptions()) : LevelFrameStats{};
    device->Present();
    DrawnLabel->setText(view ? QString::fromStdString(Counted(drawn.rooms, "room", "rooms") + " \u00B7 " +
                                                      Counted(drawn.triangles, "triangle", "triangles") + " drawn")
                             : QString());
}

void TLevelForm::Pick(int x, int y) {
    if (!view || !links.picked) {
        return;
    }
    // Adding 0.5 aims at the pixel's centre: a click at (10, 20) is picked at (10.5, 20.5).
    const std::optional<LevelPick> pick =
        PickAt(*view, camera, DrawOptions(), static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
               ViewPanel->ClientWidth(), ViewPanel->ClientHeight());
    if (pick) {
        // scene and Objects() are both set whenever view is, since ShowLevel builds the view only
        // after them and Forget drops it first.
        links.picked(NamePick(*scene, *loaded.Objects(), *pick));
    }
}

void TLevelForm::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    // Only a left press with Walk checked looks; every other press is passed on to the steering.
    press = Press{button, x, y, false, Walk1->Checked() && button == TMouseButton::mbLeft};
    if (!press->looking) {
        steerMouseDown(sender, button, shift, x, y);
    }
}

void TLevelForm::MouseMove(TObject* sender, TShiftState shift, int x, int y) {
    if (!press) {
        steerMouseMove(sender, shift, x, y);
        return;
    }
    // The test uses horizontal plus vertical distance: a move of (1, 1) sums to 2 and is ignored,
    // while (2, 1) reaches 3 and starts a drag. Moves ignored here never reach the steering
    // either.
    if (!press->dragged && std::abs(x - press->x) + std::abs(y - press->y) < kClickSlack) {
        return;
    }
    if (press->looking) {
        // press is moved to each new position, so dx and dy are the motion since the last move,
        // not since the press.
        const int dx = x - press->x;
        const int dy = y - press->y;
        press->x = x;
        press->y = y;
        press->dragged = true;
        if (CanSteer()) {
            // Dragging right looks right, dragging down looks down.
            viewControl.Look(static_cast<float>(dx) * PanelCameraInput::kTurnPerPixel,
                             -static_cast<float>(dy) * PanelCameraInput::kTurnPerPixel);
            FollowSteering();
        }
        return;
    }
    press->dragged = true;
    steerMouseMove(sender, shift, x, y);
}

void TLevelForm::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    // The press is copied and cleared before any handler runs, so nothing called from here sees a
    // press still in progress.
    const std::optional<Press> released = press;
    press.reset();
    if (!released || !released->looking) {
        steerMouseUp(sender, button, shift, x, y);
    }
    // A click is a left release of a press this form saw and that never dragged; a release with no
    // recorded press does not pick.
    if (released && !released->dragged && button == TMouseButton::mbLeft) {
        Pick(x, y);
    }
}

void TLevelForm::KeyDown(TObject* sender, unsigned short& key, TShiftState shift) {
    struct WalkKey {
        unsigned short key;
        float forward;
        float right;
    };
    // Letter keys arrive as upper-case codes, so 'W' matches both w and W.
    static constexpr WalkKey kWalkKeys[] = {{'W', 1, 0}, {'S', -1, 0}, {'A', 0, -1}, {'D', 0, 1}};
    // With Ctrl or Alt held, the letters fall through to the steering's key handler.
    if ((shift & (ssCtrl | ssAlt)) == 0) {
        for (const WalkKey& walk : kWalkKeys) {
            if (walk.key == key) {
                if (CanSteer()) {
                    viewControl.Walk(walk.forward * kWalkStep, walk.right * kWalkStep);
                    FollowSteering();
                }
                // The key is consumed even when there is no view to walk, so the steering never
                // receives a plain W, A, S or D.
                key = 0;
                return;
            }
        }
    }
    steerKeyDown(sender, key, shift);
}

TLevelForm::SaveHandler TLevelForm::SetSaveHandler(SaveHandler handler) {
    // Returns the handler being replaced, so a caller can put it back afterwards.
    return std::exchange(CurrentSaveHandler(), std::move(handler));
}

// A file named .gltf is written as .gltf and .bin, anything else as .glb.
void TLevelForm::ExportLevel1Click(TObject*) {
    if (!scene) {
        return;
    }
    // A non-empty handler replaces the dialog entirely; either way, nullopt cancels the export.
    const std::optional<std::string> file = CurrentSaveHandler() ? CurrentSaveHandler()() : AskWithDialog(this);
    if (!file) {
        return;
    }
    const std::filesystem::path path(*file);
    LevelSceneOptions options;
    // The extension comparison is case-sensitive, so "level.GLTF" is written as .glb.
    options.file.format = path.extension() == ".gltf" ? ExportFormat::Gltf : ExportFormat::Glb;
    // Only the Statics and Items switches reach the export; lighting, flipped rooms and water tint
    // affect drawing alone.
    options.statics = Statics1->Checked();
    options.items = Items1->Checked();
    try {
        const LevelSceneCounts counts =
            ExportLevelSceneToFile(loaded.Level(), opened.meshList.get(), *loaded.Objects(), *scene, path, options);
        const std::string text = "Exported " + Counted(counts.rooms, "room", "rooms") + ", " +
                                 Counted(counts.statics, "static", "statics") + " and " +
                                 Counted(counts.items, "item", "items") + " to " + *file;
        // For example: "Exported 12 rooms, 1 static and 0 items to level.glb".
        MessageBoxA(nullptr, text.c_str(), "Export Level", MB_OK);
    } catch (const ExportError& error) {
        const std::string text = std::string("Not exported: ") + error.what();
        MessageBoxA(nullptr, text.c_str(), "Export Level", MB_OK | MB_ICONSTOP);
    }
}
