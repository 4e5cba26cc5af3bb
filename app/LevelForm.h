// The Level window: the loaded level as a place. Every room is drawn
// textured and lit by its vertex light, with its statics and items in
// place, in a view of its own (its own device, texture pages and buffers,
// made from the level record). A room list names each room with its face
// count ("water" for a water room); picking one frames it. The View menu
// frames the whole level again and switches what is drawn ("Room
// Lighting": off shows the texels full bright; "Statics", "Items",
// "Flipped Rooms", "Water Tint"). A line under the view says how many rooms
// and triangles the frame drew.
//
// The view is steered as the main panel is (PanelSteering: drag, arrows,
// wheel, + and - turn, pan and zoom; F or a double-click frame the level),
// and walked: W, A, S and D move the camera along the ground, and with View
// > "Walk" checked a left drag looks about instead of turning round the
// target. A click that does not drag names what is under it (a room face, a
// static or an item) to the main window through Links::picked.
//
// File > "Export Level..." writes the level as one glTF scene (.glb, or
// .gltf with its .bin), with the statics and items when the View menu shows
// them, and says in a message box what it wrote or why it could not.
//
// Not modal: it lives beside the main window and shows the loaded level it
// is given, emptied and refilled whenever the level changes, so it never
// holds on to a level being replaced. GUI thread only.
#pragma once

#include <QLabel>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ViewControl.h"
#include "geometry/OpenLevel.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "scene/LevelScene.h"
#include "view/LevelCamera.h"
#include "view/LevelPick.h"
#include "view/LevelView.h"

class LoadedLevel;
class ObjectLibrary;
class dxDevice8;
class dxMain;

// What a click in the level view found, named for the main window.
struct PickedThing {
    // "room 12", "static 3 (mesh Objeto:57) in room 12" (the room's third
    // static), "item 7: moveable 443 in room 5" (the item table's seventh).
    std::string name;
    PickedKind kind = PickedKind::RoomFace;
    uint32_t room = 0;
    int32_t mesh = -1;                    // Static: its mesh in the mesh list
    std::optional<std::size_t> moveable;  // Item: into ObjectLibrary::Moveables()
};

// Names a pick made in the view of scene, built with objects.
PickedThing NamePick(const LevelScene& scene, const ObjectLibrary& objects, const LevelPick& pick);

class TLevelForm : public TForm {
public:
    struct Links {
        // A click in the view found something.
        std::function<void(const PickedThing&)> picked;
    };

    // Makes the window and its device on the view panel through context,
    // and shows the loaded level (which must outlive the window) framed.
    TLevelForm(dxMain& context, const LoadedLevel& loaded, Links links);
    ~TLevelForm() override;

    TListBox* RoomList;
    TPanel* ViewPanel;
    QLabel* DrawnLabel;
    TMainMenu* Menu;
    TMenuItem* File1;
    TMenuItem* ExportLevel1;
    TMenuItem* Close1;
    TMenuItem* View1;
    TMenuItem* FrameLevel1;
    TMenuItem* RoomLighting1;
    TMenuItem* Statics1;
    TMenuItem* Items1;
    TMenuItem* FlippedRooms1;
    TMenuItem* WaterTint1;
    TMenuItem* Walk1;

    // Frames room (a position in the room list) and selects it in the list.
    void SelectRoom(int room);
    void RoomListClick(TObject* Sender);
    void FrameLevel1Click(TObject* Sender);
    void ExportLevel1Click(TObject* Sender);

    // Answers the export's file question instead of the dialog (for tests):
    // the file to write, or nullopt as a cancelled dialog. An empty handler
    // brings the dialog back. Returns the one it replaces.
    using SaveHandler = std::function<std::optional<std::string>()>;
    static SaveHandler SetSaveHandler(SaveHandler handler);

    // What the View menu's switches ask to be drawn.
    LevelDrawOptions DrawOptions() const;
    // The camera the view is drawn with.
    const LevelCamera& Camera() const { return camera; }
    // What the last frame drew.
    const LevelFrameStats& Drawn() const { return drawn; }
    // The scene shown; null while none is.
    const LevelScene* Scene() const { return scene.get(); }

    // Units a press of W, A, S or D walks.
    static constexpr float kWalkStep = 256.0f;

private:
    void CreateControls();
    void CreateMenu();
    void CreateSteering();
    void ShowLevel();
    void Forget();
    // Frames box (level axes) in the view, as the camera and the steered view.
    void FrameBoxInView(const Bounds3d& box);
    // The steered view changed: the drawing camera follows it.
    void FollowSteering();
    bool CanSteer() const;
    void Draw();
    void Pick(int x, int y);

    // The panel's input before it reaches the steering.
    void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void KeyDown(TObject* sender, unsigned short& key, TShiftState shift);

    std::unique_ptr<dxDevice8> device;
    ViewControl viewControl;
    std::unique_ptr<PanelSteering> steering;
    // The steering's own handlers, called for what the window leaves them.
    TMouseEvent steerMouseDown;
    TMouseMoveEvent steerMouseMove;
    TMouseEvent steerMouseUp;
    TKeyEvent steerKeyDown;
    dxMain& context;
    const LoadedLevel& loaded;
    Links links;
    // Declared in the order they depend on each other: the view draws the
    // scene with the pages and buffers, so it goes first.
    OpenedLevel opened;
    std::unique_ptr<LevelScene> scene;
    std::unique_ptr<LevelView> view;
    LevelCamera camera;
    LevelFrameStats drawn;

    // A press in the panel: where, and whether it has become a drag.
    struct Press {
        TMouseButton button = TMouseButton::mbLeft;
        int x = 0;
        int y = 0;
        bool dragged = false;
        bool looking = false;
    };
    std::optional<Press> press;
};
