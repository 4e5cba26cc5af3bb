#include "geometry/OpenLevel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/Axes.h"
#include "level/trLevel.h"
#include "render/dxBuffer.h"
#include "render/dxDevice8.h"

namespace {

constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 3000.0f;
constexpr float kFieldOfViewY = 0.785398185f;
// Added in double precision, the sum rounded to float32 when stored.
constexpr double kSpinPerFrame = 0.001;

// A step done in one go.
void ReportWhole(const StepProgress& progress) {
    if (progress) {
        progress(1, 1);
    }
}

}  // namespace

std::unique_ptr<Lista_Mesh> ParseSuppliedMeshes(const trLevel& level) {
    const uint32_t byteCount =
        static_cast<uint32_t>(std::min<std::size_t>(level.meshDataBytes, level.meshData.byteCount()));
    Lista_Mesh* parsed = nullptr;
    ParseMeshes(level.meshData.bytes(), byteCount, parsed);
    return std::unique_ptr<Lista_Mesh>(parsed);
}

OpenedLevel PrepareLevel(const trLevel& level, dxDevice8* device, PageDepth depth, const PrepareProgress& progress) {
    OpenedLevel opened;
    opened.meshList = ParseSuppliedMeshes(level);
    ReportWhole(progress.meshList);
    if (progress.beforePages && !progress.beforePages(opened.meshList.get())) {
        return opened;
    }
    opened.textures = std::make_unique<trTextura>(&level);
    if (depth == PageDepth::Bits16) {
        opened.textures->CreatePages16(device);
    } else {
        opened.textures->CreatePages32(device);
    }
    ReportWhole(progress.pages);
    if (opened.meshList) {
        opened.meshList->SetBuildProgress(progress.buffers);
        opened.meshList->BuildBuffers(device, opened.textures.get(), level);
        opened.meshList->SetBuildProgress({});
    }
    return opened;
}

std::optional<OpenedLevel> OpenLevel(const char* path, trLevel& level, dxDevice8* device, PageDepth depth) {
    KeepHeapBetweenOpens();
    if (LoadLevelFile(path, &level) == 0) {
        return std::nullopt;
    }
    return PrepareLevel(level, device, depth);
}

float ViewerAspect(int windowWidth, int windowHeight) {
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
    if (FAILED(context.CreateDirect3D()) || FAILED(context.CreateDevice(&window, true, device))) {
        device.reset();
        return;
    }
    SetUpViewerDevice(*device, ViewerAspect(kViewerWindowWidth, kViewerWindowHeight));
}

void AimViewerCamera(dxDevice8& device, const trMeshCentre& centre) {
    const D3DXVECTOR3 at = DisplayPoint(centre);
    device.SetEye(at.x, at.y, static_cast<float>(int32_t{centre.z} + kEyeDistance));
    device.SetTarget(at.x, at.y, at.z);
}

float AdvanceSpin(float spinAngle) {
    const double sum = spinAngle + kSpinPerFrame;
    if (!(static_cast<float>(sum) >= kSpinTurnBackFrom)) {
        return static_cast<float>(sum);
    }
    // The turns are taken off the unrounded sum in double precision, so the
    // one rounding is that of the small result.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    return static_cast<float>(sum - kTurn * std::floor(sum / kTurn));
}

void RunViewerFrame(dxDevice8& device, float& spinAngle, const trMesh* mesh, dxBufferTextura* buffer) {
    spinAngle = AdvanceSpin(spinAngle);
    device.Clear(true);
    if (buffer != nullptr && mesh != nullptr) {
        const D3DXVECTOR3 centre = DisplayPoint(mesh->centre);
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
