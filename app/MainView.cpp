// The View menu and the camera the user steers in the panel.
#include <optional>

#include "app/Main.h"
#include "app/ViewerSettings.h"
#include "geometry/Framing.h"
#include "geometry/ViewerFrame.h"
#include "level/Lista_Mesh.h"
#include "render/dxDevice8.h"

void TForm1::LoadViewSettings() {
    FrameEachMesh1->SetChecked(ReadBoolSetting(kFrameEachMeshSetting, false));
    TransparentCutouts1->SetChecked(ReadBoolSetting(kTransparentCutoutsSetting, false));
}

// The device is made after the settings are read (FormCreate).
void TForm1::ApplyDrawSettings() {
    if (device) {
        device->SetCutouts(TransparentCutouts1->Checked());
    }
}

void TForm1::TransparentCutouts1Click(TObject*) {
    WriteBoolSetting(kTransparentCutoutsSetting, TransparentCutouts1->Checked());
    ApplyDrawSettings();
}

bool TForm1::CanSteer() const {
    return device && currentMesh != nullptr;
}

void TForm1::AimSteeredCamera() {
    AimViewerCamera(*device, viewControl.View().camera);
}

void TForm1::ShowSelectedMesh(const trMesh& mesh) {
    viewControl.Reset(mesh.centre);
    if (FrameEachMesh1->Checked()) {
        FrameCurrentMesh();
    }
}

// A mesh without vertices has nothing to frame; its view stays.
void TForm1::FrameCurrentMesh() {
    if (!CanSteer()) {
        return;
    }
    const std::optional<Bounds> bounds = MeshBounds(*currentMesh);
    if (!bounds) {
        return;
    }
    viewControl.Frame(*bounds, Panel1->ClientWidth(), Panel1->ClientHeight());
    AimSteeredCamera();
}

void TForm1::FrameMesh1Click(TObject*) {
    FrameCurrentMesh();
}

void TForm1::FrameEachMesh1Click(TObject*) {
    WriteBoolSetting(kFrameEachMeshSetting, FrameEachMesh1->Checked());
}

// The viewer's own camera for the current mesh, as a click sets it.
void TForm1::ResetView1Click(TObject*) {
    if (!CanSteer()) {
        return;
    }
    viewControl.Reset(currentMesh->centre);
    AimViewerCamera(*device, currentMesh->centre);
}
