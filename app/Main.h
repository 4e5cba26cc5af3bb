// The main window TForm1, its controls and event handlers, and the
// process-wide state the window and its commands share.
//
// The level, its pages and mesh list are the storage of the loaded level
// (loadedLevel), through which the other windows and panels see them: only
// the main window's own files use the names below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "app/ViewControl.h"

class LoadedLevel;
class TLevelForm;
struct PickedThing;
class Lista_Mesh;
class TObjectsForm;
class OpenRequests;
class RecentLevelsMenu;
class TargetPanel;
class OpenProgress;
class dxBufferTextura;
class dxDevice8;
class dxMain;
class trTextura;
struct trLevel;
struct trMesh;

class TForm1 : public TForm {
public:
    // Builds the window as its form description gives it.
    TForm1();
    // The device draws into Panel1, so it goes with the window.
    ~TForm1() override;

    TPanel* Panel1;
    TProgressBar* ProgressBar1;
    TProgressBar* ProgressBar2;
    TGroupBox* GroupBox1;
    TListBox* ListBox1;
    TListBox* ListBox2;
    TGroupBox* GroupBox2;
    TListBox* ListBox3;
    TListBox* ListBox4;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Open1;
    TMenuItem* Recent1;
    TMenuItem* Objects1;
    TMenuItem* Level1;
    TMenuItem* N1;
    TMenuItem* Exit1;
    // View: the camera and how the mesh is drawn.
    TMenuItem* View1;
    TMenuItem* FrameMesh1;
    TMenuItem* FrameEachMesh1;
    TMenuItem* ResetView1;
    TMenuItem* N2;
    TMenuItem* PauseSpin1;
    TMenuItem* N3;
    TMenuItem* TransparentCutouts1;
    TOpenDialog* OpenDialog1;

    void FormCreate(TObject* Sender);
    // One frame: advance the spin, clear, draw the selected mesh, present.
    void FormPaint(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Exit1Click(TObject* Sender);
    void Open1Click(TObject* Sender);
    void ListBox1Click(TObject* Sender);
    // Shows the Objects window (made on first use) with the loaded level;
    // when it opens, it shows the moveable that uses the selected mesh.
    void Objects1Click(TObject* Sender);
    // The Objects window; null until File > Objects... first opens it.
    TObjectsForm* ObjectsWindow() const { return objectsForm.get(); }
    // Shows the Level window (made on first use) with the loaded level.
    void Level1Click(TObject* Sender);
    // The Level window; null until File > Level... first opens it.
    TLevelForm* LevelWindow() const { return levelForm.get(); }
    // Runs a frame and asks to be called again as soon as the queue is empty
    // (while there is a device to render with).
    void MyIdleHandler(TObject* Sender, bool& Done);
    // A level file dropped on the window is opened (the first, when several
    // are dropped).
    void FormDropFiles(TObject* Sender, const std::vector<std::string>& Files);

    // Opens fileName as "Open Source" does once its dialog has chosen it
    // (notice included), and puts it first among the recent levels when it
    // could be read and holds meshes. Does nothing after Exit or while an
    // opening is still running.
    void OpenNamedSource(const std::string& fileName);
    // The same, from the message loop once the events being handled are
    // done: for the command line and dropped files.
    void RequestOpen(const std::string& fileName);

    // The export side ("Target:"), a unit of its own.
    TargetPanel* Target() const { return targetPanel.get(); }

    // The View menu and the camera in the panel (MainView.cpp).
    void FrameMesh1Click(TObject* Sender);
    void FrameEachMesh1Click(TObject* Sender);
    void TransparentCutouts1Click(TObject* Sender);
    void ResetView1Click(TObject* Sender);

    // The camera the user steers; untouched, the viewer's own.
    const ViewControl& View() const { return viewControl; }

private:
    void CreateControls();
    void CreateViewMenu();
    void LoadViewSettings();
    void ApplyDrawSettings();
    void ReleaseResources();

    // The steps of Open Source after the dialog. True when the file could be
    // read and its meshes are listed and prepared.
    bool OpenSource(const std::string& fileName, OpenProgress& progress);
    void DropSource();
    void ShowMeshCount(int32_t count);
    // GroupBox1's count and ListBox1's entries for a list of count meshes.
    void ListMeshes(int32_t count);
    // ProgressBar1 at percent, repainted at once (the open holds the loop).
    void ShowProgress(int percent);
    // ListBox2: the facts of mesh index, or one line of status.
    void ShowMeshFacts(int32_t index);
    void ShowStatus(const std::string& line);
    // ListBox2 after a load: one line when the file is not a level or is
    // damaged, nothing otherwise.
    void ShowLoadStatus(bool loaded);
    void ShowStopped(uint32_t clearColour);

    std::unique_ptr<OpenRequests> openRequests;
    std::unique_ptr<RecentLevelsMenu> recentLevels;

    // The view after a selection: the viewer's own camera, or the mesh
    // framed when Frame Each Mesh is checked.
    void ShowSelectedMesh(const trMesh& mesh);
    void FrameCurrentMesh();
    // Puts the steered camera on the device.
    void AimSteeredCamera();
    // Whether panel input has something to act on.
    bool CanSteer() const;

    ViewControl viewControl;
    // Panel1's mouse and keys steer viewControl.
    std::unique_ptr<PanelSteering> panelSteering;

    // The Objects window, once opened; it is told of every level change.
    std::unique_ptr<TObjectsForm> objectsForm;
    // The Level window, once opened, and what a click in it last named in
    // ListBox2 (a double-click on that line goes to it).
    std::unique_ptr<TLevelForm> levelForm;
    std::unique_ptr<PickedThing> picked;
    void ShowPicked(const PickedThing& thing);
    void GoToPicked();

    bool idleHandlerInstalled = false;
    // True while Open Source runs, message box included.
    bool opening = false;
    std::unique_ptr<TargetPanel> targetPanel;
};

extern TForm1* Form1;

// ListBox2's line after Open Source chose a file that is not a level.
inline constexpr const char* kNotALevel = "not a Tomb Raider 4 level";
// ListBox2's line after Exit.
inline constexpr const char* kViewerStopped = "stopped by Exit: restart the viewer to see meshes";

// The process-wide state. The pointers own what they point to, except
// currentMesh and currentBuffer, which point into meshList. level, textures
// and meshList are managed by loadedLevel.
extern dxMain d3dContext;
extern std::unique_ptr<dxDevice8> device;
extern trLevel level;
extern std::unique_ptr<trTextura> textures;
extern std::unique_ptr<Lista_Mesh> meshList;
extern trMesh* currentMesh;
extern dxBufferTextura* currentBuffer;
extern float spinAngle;
extern LoadedLevel loadedLevel;
