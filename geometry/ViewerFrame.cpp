/*
 * Sets up and draws the viewer's frame on a device. SetUpViewerDevice gives the clear colour and
 * the projection from ViewerProjection; the camera is aimed either at a mesh centre or from a
 * ViewerCamera; each frame then clears, positions the buffer by its matrix calls, draws and
 * presents. RunViewerFrame advances the spin itself with AdvanceSpin, while DrawPlacedFrame takes
 * the spin from its caller.
 */
#include "geometry/ViewerFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/Axes.h"
#include "render/dxBuffer.h"

namespace {

constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 3000.0f;
constexpr float kFieldOfViewY = 0.785398185f;
// Added in double precision, the sum rounded to float32 when stored.
constexpr double kSpinPerFrame = 0.001;

}  // namespace

float ViewerAspect(int windowWidth, int windowHeight) {
    // Integer division comes before the conversion: 956 / 640 gives 1, so the aspect is 1.0, not
    // 1.49.
    return static_cast<float>(windowWidth / std::max(1, windowHeight));
}

ProjectionParameters ViewerProjection(float aspect) {
    return ProjectionParameters{kFieldOfViewY, aspect, kNearPlane, kFarPlane};
}

void SetUpViewerDevice(dxDevice8& device, float aspect) {
    const ProjectionParameters projection = ViewerProjection(aspect);
    device.SetClearColor(255, 0, 255);
    device.SetProjection(projection.zNear, projection.zFar, projection.aspect, projection.fovY);
}

OffscreenViewer::OffscreenViewer(int width, int height) : window(width, height) {
    // On any failure the device is dropped, so callers test device for null instead of an error
    // code.
    if (FAILED(context.CreateDirect3D()) || FAILED(context.CreateDevice(&window, true, device))) {
        device.reset();
        return;
    }
    // The aspect is that of the main window's designed size, not of the in-memory window, so the
    // picture is projected as the viewer projects it.
    SetUpViewerDevice(*device, ViewerAspect(kViewerWindowWidth, kViewerWindowHeight));
}

void AimViewerCamera(dxDevice8& device, const trMeshCentre& centre) {
    const D3DXVECTOR3 at = DisplayPoint(centre);
    // The eye's z is summed in 32-bit integers before conversion, then 1000 is added along +z.
    device.SetEye(at.x, at.y, static_cast<float>(int32_t{centre.z} + kEyeDistance));
    device.SetTarget(at.x, at.y, at.z);
}

float AdvanceSpin(float spinAngle) {
    const double sum = spinAngle + kSpinPerFrame;
    // Written as a negated >= so that a NaN sum takes the plain path instead of the reduction.
    if (!(static_cast<float>(sum) >= kSpinTurnBackFrom)) {
        return static_cast<float>(sum);
    }
    // The turns are taken off the unrounded sum in double precision, so the
    // one rounding is that of the small result.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // Example: a sum of 1024.0005 is 162.97 turns, so 162 turns (1017.876) are taken off, leaving
    // about 6.1245.
    return static_cast<float>(sum - kTurn * std::floor(sum / kTurn));
}

void RunViewerFrame(dxDevice8& device, float& spinAngle, const trMesh* mesh, dxBufferTextura* buffer) {
    spinAngle = AdvanceSpin(spinAngle);
    device.Clear(true);
    if (buffer != nullptr && mesh != nullptr) {
        const D3DXVECTOR3 centre = DisplayPoint(mesh->centre);
        // The translation is given first, so it acts after the rotation: the mesh spins about its
        // own origin and then moves to its centre.
        buffer->Translate(centre.x, centre.y, centre.z);
        buffer->RotateY(spinAngle);
        device.DrawBuffer(buffer, 0);
    }
    device.Present();
}

void AimViewerCamera(dxDevice8& device, const ViewerCamera& camera) {
    device.SetUp(camera.up.x, camera.up.y, camera.up.z);
    device.SetEye(camera.eye.x, camera.eye.y, camera.eye.z);
    device.SetTarget(camera.target.x, camera.target.y, camera.target.z);
}

// The buffer's calls multiply on the left, so the one made last acts first:
// to the pivot, scale, spin, to the position (ModelPlacement::World).
void DrawPlacedFrame(dxDevice8& device, float spinAngle, dxBufferTextura* buffer, const ModelPlacement& placement) {
    device.Clear(true);
    if (buffer != nullptr) {
        buffer->Translate(placement.position.x, placement.position.y, placement.position.z);
        buffer->RotateY(spinAngle);
        buffer->Scale(placement.scale);
        buffer->Translate(-placement.pivot.x, -placement.pivot.y, -placement.pivot.z);
        device.DrawBuffer(buffer, 0);
    }
    device.Present();
}
