#include "app/Main.h"

#include "app/TargetPanel.h"

#include <QMenu>

#include <cstdint>
#include <string>
#include <utility>

#include "app/LevelForm.h"
#include "app/LoadedLevel.h"
#include "app/ObjectsForm.h"
#include "app/OpenRequests.h"
#include "app/RecentLevels.h"
#include "app/OpenProgress.h"
#include "geometry/MeshFacts.h"
#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "platform/memory/HeapTuning.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/MessageBox.h"
#include "render/dxBuffer.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"

TForm1* Form1 = nullptr;

dxMain d3dContext;
std::unique_ptr<dxDevice8> device;
trLevel level{};
std::unique_ptr<trTextura> textures;
std::unique_ptr<Lista_Mesh> meshList;
trMesh* currentMesh = nullptr;
dxBufferTextura* currentBuffer = nullptr;
float spinAngle = 0.0f;
LoadedLevel loadedLevel(level, textures, meshList);

namespace {

constexpr const char* kOpenDialogTitle = "Abrir Archivo de Tomb Raider 4";
constexpr const char* kOpenDialogFilter = "Tomb Raider 4|*.tr4";

// Sets a flag for the life of a scope, however the scope is left.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag(flag) { flag = true; }
    ~ScopedFlag() { flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag;
};

// Reads the file into a fresh record and takes that over only when the file
// could be opened; otherwise the level stays as it was, so the previous
// level is listed again. Taking over releases every array of the previous
// level, and a load that throws leaves the level untouched. True when the
// file was taken over.
bool LoadLevelInto(const std::string& fileName, trLevel& target, const StepProgress& chunksInflated) {
    KeepHeapBetweenOpens();
    auto loaded = std::make_unique<trLevel>();
    if (LoadLevelFile(fileName.c_str(), loaded.get(), chunksInflated) != 1) {
        return false;
    }
    target = std::move(*loaded);
    return true;
}

// Announces the texture depth before the pages of that depth are made.
void AnnounceDepth(PageDepth depth) {
    MessageBoxA(nullptr, depth == PageDepth::Bits16 ? "Se renderiza con 16 bits" : "Se renderiza con 32 bits", "",
                MB_OK);
}

}  // namespace

TForm1::TForm1() {
    CreateControls();
    targetPanel =
        std::make_unique<TargetPanel>(loadedLevel, TargetControls{*ListBox1, *ListBox4, *ListBox3, *ProgressBar2});
    // Before the separator that precedes "Exit".
    if (auto* menu = File1->menu<QMenu*>()) {
        menu->insertAction(N1, targetPanel->ExportTarget1);
        menu->insertAction(N1, targetPanel->CancelExport1);
    }
}

TForm1::~TForm1() {
    ReleaseResources();
    if (idleHandlerInstalled) {
        Application->OnIdle = nullptr;
    }
}

void TForm1::FormCreate(TObject*) {
    d3dContext.CreateDirect3D();
    Application->OnIdle = Closure(this, &TForm1::MyIdleHandler);
    idleHandlerInstalled = true;
    d3dContext.CreateDevice(Panel1->Handle(), true, device);
    // Without a Direct3D object no device is made; the window then stays
    // empty and every frame does nothing. The projection takes the outer
    // size in integer division (956 x 640 gives 1) and is set once.
    if (device) {
        SetUpViewerDevice(*device, ViewerAspect(Width(), Height()));
    }
    viewControl.SetProjection(ViewerProjection(ViewerAspect(Width(), Height())));
    ApplyDrawSettings();
}

void TForm1::FormPaint(TObject*) {
    // After Exit there is no device: nothing to draw into.
    if (!device) {
        return;
    }
    // Advance the spin, clear, draw the selected buffer turned about its
    // origin and moved to its mesh's centre, present.
    const bool paused = PauseSpin1->Checked();
    if (viewControl.Untouched() && !paused) {
        RunViewerFrame(*device, spinAngle, currentMesh, currentBuffer);
        return;
    }
    // A view the user asked for: the spin stands still while paused, and
    // the model is placed as the view says.
    if (!paused) {
        AdvanceSpin(spinAngle);
    }
    DrawPlacedFrame(*device, spinAngle, currentMesh != nullptr ? currentBuffer : nullptr,
                    viewControl.View().placement);
}

void TForm1::MyIdleHandler(TObject* Sender, bool& Done) {
    // Without a device (after Exit) a frame draws nothing: wait for events
    // instead of spinning.
    Done = !device;
    FormPaint(Sender);
}

void TForm1::ReleaseResources() {
    // An export reads the meshes: it stops before they go.
    targetPanel->StopExport();
    currentBuffer = nullptr;
    currentMesh = nullptr;
    // The buffers' vertex buffers go before the device they were made on.
    meshList.reset();
    device.reset();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    ReleaseResources();
}

void TForm1::Exit1Click(TObject*) {
    const uint32_t clearColour = device ? device->GetClearColor() : 0;
    ReleaseResources();
    ShowStopped(clearColour);
}

// Without a device (after Exit) nothing could be prepared or shown, so the
// command does nothing; nor does it start again while it is still running
// (its notice on screen). Should a step throw (a damaged file declaring
// more than can be allocated), the window is left showing no level before
// the application shows the error.
void TForm1::Open1Click(TObject*) {
    if (!device || opening) {
        return;
    }
    OpenDialog1->Title = kOpenDialogTitle;
    OpenDialog1->Filter = kOpenDialogFilter;
    if (!OpenDialog1->Execute()) {
        return;
    }
    OpenNamedSource(OpenDialog1->FileName);
}

void TForm1::OpenNamedSource(const std::string& fileName) {
    if (!device || opening) {
        return;
    }
    const ScopedFlag running(opening);
    try {
        OpenProgress progress([this](int percent) { ShowProgress(percent); });
        const bool opened = OpenSource(fileName, progress);
        progress.Finish();
        if (opened) {
            recentLevels->Opened(fileName);
        }
    } catch (...) {
        DropSource();
        throw;
    }
}

void TForm1::RequestOpen(const std::string& fileName) {
    openRequests->Post(fileName);
}

// The form takes only level files (OnAcceptFile), so every file given is one.
void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& Files) {
    if (!Files.empty()) {
        RequestOpen(Files.front());
    }
}

// When no mesh list results (a first file that cannot be opened, or a level
// without mesh data) the window shows an empty source: caption "Meshes: 0",
// no entries, no notice and no texture pages.
//
// The level is shown (meshList set) only once its buffers are built: while
// the notice is up, frames and clicks find no list and no selection.
bool TForm1::OpenSource(const std::string& fileName, OpenProgress& progress) {
    DropSource();
    const bool loaded = LoadLevelInto(fileName, level, progress.ForStep(OpenStep::Inflate));
    ShowLoadStatus(loaded);
    const PageDepth depth = ChoosePageDepth(d3dContext);
    PrepareProgress steps{.meshList = progress.ForStep(OpenStep::MeshList),
                          .pages = progress.ForStep(OpenStep::Pages),
                          .buffers = progress.ForStep(OpenStep::Buffers),
                          .beforePages = [this, depth](const Lista_Mesh* list) {
                              ListMeshes(list != nullptr ? list->GetCount() : 0);
                              if (list == nullptr) {
                                  return false;
                              }
                              AnnounceDepth(depth);
                              // The device may have gone while the notice was shown.
                              return device != nullptr;
                          }};
    OpenedLevel opened = PrepareLevel(level, device.get(), depth, steps);
    if (!opened.textures) {
        return false;
    }
    loadedLevel.Show(std::move(opened));
    // A click that reached the list while the notice was up found nothing to
    // show; its selection goes too, so the list agrees with the view.
    ListBox1->SetItemIndex(-1);
    return loaded;
}

// Forgets the shown level: the selection, then the level with its list and
// pages, and the entries that named its meshes.
void TForm1::DropSource() {
    currentBuffer = nullptr;
    currentMesh = nullptr;
    loadedLevel.Drop();
    ListBox1->Clear();
    ListBox2->Clear();
    ShowMeshCount(0);
}

void TForm1::ShowMeshCount(int32_t count) {
    GroupBox1->SetCaption("Meshes: " + IntToStr(count));
}

void TForm1::ListMeshes(int32_t count) {
    ShowMeshCount(count);
    ListBox1->Clear();
    for (int32_t i = 0; i < count; ++i) {
        ListBox1->AddItem(MeshLabel(i));
    }
}

// Makes the clicked mesh current and aims the camera at its centre from 1000
// units along +z (level y negated, sums on 32-bit integers so that a centre
// near the 16-bit limits does not wrap). Without a device or a prepared list
// a click does nothing.
void TForm1::ListBox1Click(TObject*) {
    const int32_t index = ListBox1->ItemIndex();
    trMesh* mesh = nullptr;
    if (index < 0 || !device || !meshList || meshList->GetMesh(index, mesh) == 0) {
        return;
    }
    currentMesh = mesh;
    AimViewerCamera(*device, mesh->centre);
    currentBuffer = meshList->GetBuffer(index);
    ShowSelectedMesh(*mesh);
    ShowMeshFacts(index);
}

// Opens the Objects window beside this one, on the moveable that uses the
// mesh shown here. It shows the level once its meshes are prepared here, and
// nothing while a level is being opened.
void TForm1::Objects1Click(TObject*) {
    if (!objectsForm) {
        objectsForm = std::make_unique<TObjectsForm>(d3dContext, loadedLevel);
    }
    if (!objectsForm->isVisible()) {
        objectsForm->ShowObjectUsing(currentMesh != nullptr ? ListBox1->ItemIndex() : -1);
    }
    objectsForm->Show();
}

// Opens the Level window beside this one. Like the Objects window, it shows
// the level once its meshes are prepared here.
void TForm1::Level1Click(TObject*) {
    if (!levelForm) {
        levelForm = std::make_unique<TLevelForm>(
            d3dContext, loadedLevel, TLevelForm::Links{.picked = [this](const PickedThing& thing) { ShowPicked(thing); }});
    }
    levelForm->Show();
}

void TForm1::ShowPicked(const PickedThing& thing) {
    ShowStatus(thing.name);
    picked = std::make_unique<PickedThing>(thing);
}

// Only while ListBox2 still names what was picked: anything shown there
// since (a mesh's facts, a new level) leaves nothing to go to.
void TForm1::GoToPicked() {
    if (!picked || ListBox2->Count() != 1 || ListBox2->Item(0) != picked->name) {
        return;
    }
    const PickedThing thing = *picked;
    switch (thing.kind) {
        case PickedKind::Static:
            if (thing.mesh >= 0 && thing.mesh < ListBox1->Count()) {
                ListBox1->SetItemIndex(thing.mesh);
                ListBox1Click(ListBox1);
            }
            break;
        case PickedKind::Item:
            Objects1Click(this);
            if (thing.moveable) {
                objectsForm->ShowMoveable(*thing.moveable);
            }
            break;
        case PickedKind::RoomFace:
            if (levelForm) {
                levelForm->SelectRoom(static_cast<int>(thing.room));
            }
            break;
    }
}
