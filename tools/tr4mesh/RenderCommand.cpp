// tr4mesh render: draws one mesh as the viewer's panel shows it after a
// number of frames, one moveable whole in a frame of one of its animations,
// or the level as a place (LevelRenderCommand.cpp), on the software
// Direct3D and an in-memory window, and writes the last frame as a PNG.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include <QImage>
#include <QString>

#include "geometry/Framing.h"
#include "level/trLevel.h"
#include "model/ObjectModels.h"
#include "model/ObjectView.h"
#include "model/Pose.h"
#include "platform/win32/MemoryWindow.h"
#include "render/dxDevice8.h"
#include "render/dxMain.h"
#include "tools/tr4mesh/Commands.h"
#include "tools/tr4mesh/FileChecks.h"

namespace {

// Copies the frame the window last received into a PNG. A width or height below 1 means nothing
// was presented, and the function throws before any file is made.
void WritePng(const MemoryWindow& window, const std::string& path) {
    const int width = window.FrameWidth();
    const int height = window.FrameHeight();
    if (width < 1 || height < 1) {
        throw ToolError("no frame was presented");
    }
    // The frame's X8R8G8B8 pixels are QImage's RGB32 layout.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Rows lie width pixels apart in Frame, but QImage scanlines may be padded, so each row is
        // copied separately.
        std::memcpy(image.scanLine(y), window.Frame().data() + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width) * sizeof(uint32_t));
    }
    if (!image.save(QString::fromStdString(path), "PNG")) {
        throw ToolError("cannot write " + path);
    }
}

std::string MeshOutOfRange(const RenderOptions& options, int32_t count) {
    return "mesh " + std::to_string(options.mesh) + " is out of range: " + options.file + " holds " +
           std::to_string(count) + (count == 1 ? " mesh" : " meshes");
}

// A damaged level exits with kExitDamaged whatever else went wrong, on one
// line that names the damage first.
int ReportDamage(const RenderOptions& options, const std::string& damage, const std::string& also = "") {
    // Example: the damage "damaged: x" together with a range error gives the single line "tr4mesh:
    // FILE: damaged: x; mesh 9 is out of range: ...".
    std::cerr << "tr4mesh: " << options.file << ": " << damage << (also.empty() ? "" : "; " + also) << '\n';
    return kExitDamaged;
}

std::string PictureSize(const RenderOptions& options) {
    return std::to_string(options.width) + "x" + std::to_string(options.height);
}

// The moveable of the options, posed, or ToolError naming what is missing.
std::vector<Matrix4> PoseRequested(const RenderOptions& options, const ObjectLibrary& library,
                                   const MoveableModel*& model) {
    // The caller's pointer is filled before the range checks, so on success DrawObject has the
    // model alongside the returned pose.
    model = library.FindMoveable(*options.object);
    if (model == nullptr) {
        throw ToolError("object " + std::to_string(*options.object) + " is not a moveable of " + options.file +
                        " (it holds " + std::to_string(library.Moveables().size()) + " moveables)");
    }
    const uint32_t animations = model->animationCount;
    // The max with 1 keeps animation 0 valid for a moveable with no animations. With 3 animations,
    // 0 to 2 pass and 3 throws.
    if (options.animation >= std::max<uint32_t>(animations, 1)) {
        throw ToolError("animation " + std::to_string(options.animation) + " is out of range: object " +
                        std::to_string(*options.object) + " has " + std::to_string(animations) + " animations");
    }
    const uint32_t frames = ModelFrameCount(library, *model, options.animation);
    // Frames use the same rule: frame 0 passes even when the animation reports no frames.
    if (options.frame >= std::max<uint32_t>(frames, 1)) {
        throw ToolError("frame " + std::to_string(options.frame) + " is out of range: animation " +
                        std::to_string(options.animation) + " of object " + std::to_string(*options.object) +
                        " has " + std::to_string(frames) + " frames");
    }
    return PoseModel(library, *model, options.animation, options.frame);
}

std::string DrawObject(const RenderOptions& options, dxDevice8& device, const trLevel& level,
                       const OpenedLevel& opened) {
    const ObjectLibrary library(level);
    const MoveableModel* model = nullptr;
    const std::vector<Matrix4> pose = PoseRequested(options, library, model);
    const std::optional<Bounds3d> bounds = PosedBounds(*model, pose, opened.meshList.get());
    D3DXMATRIX placement;
    D3DXMatrixIdentity(&placement);
    // With fit, the view is framed to the posed bounds at the picture size, and the object is
    // placed by the frame's placement at angle 0. Without fit, the camera only aims at the bounds.
    // Missing bounds fall back to a default Bounds3d.
    if (options.fit) {
        const ViewFrame view = FrameObject(bounds.value_or(Bounds3d{}), options.width, options.height,
                                           ViewerAspect(kViewerWindowWidth, kViewerWindowHeight));
        AimViewerCamera(device, view.camera);
        placement = view.placement.World(0.0f);
    } else {
        AimAtBounds(device, bounds.value_or(Bounds3d{}));
    }
    device.Clear(true);
    // Without a mesh list, the cleared frame is still presented, so WritePng has a frame to save.
    if (opened.meshList) {
        DrawPosedObject(device, *opened.meshList, *model, pose, placement);
    }
    device.Present();
    return "object " + std::to_string(*options.object) + ", animation " + std::to_string(options.animation) +
           ", frame " + std::to_string(options.frame) + (options.fit ? ", fitted, " : ", ") + PictureSize(options);
}

std::string DrawMesh(const RenderOptions& options, dxDevice8& device, const OpenedLevel& opened) {
    const int32_t count = opened.meshList ? opened.meshList->GetCount() : 0;
    trMesh* mesh = nullptr;
    // The count test comes first, so a missing mesh list (count 0) throws before it is
    // dereferenced. GetMesh must also return 1, or the same out-of-range message is given.
    if (options.mesh < 0 || options.mesh >= count || opened.meshList->GetMesh(options.mesh, mesh) != 1) {
        throw ToolError(MeshOutOfRange(options, count));
    }
    dxBufferTextura* buffer = opened.meshList->GetBuffer(options.mesh);
    // If fitting is off or MeshBounds yields none, the mesh is drawn the viewer's way, aimed at
    // its centre.
    const std::optional<Bounds> bounds = options.fit ? MeshBounds(*mesh) : std::nullopt;
    float spinAngle = 0.0f;
    if (bounds) {
        // The offscreen device has the main window's projection.
        const ViewFrame frame = FrameBounds(
            *bounds, ViewerProjection(ViewerAspect(kViewerWindowWidth, kViewerWindowHeight)), options.width,
            options.height);
        AimViewerCamera(device, frame.camera);
        // The spin advances before each draw, so the picture shows the angle after options.frames
        // steps.
        for (int step = 0; step < options.frames; ++step) {
            spinAngle = AdvanceSpin(spinAngle);
            DrawPlacedFrame(device, spinAngle, buffer, frame.placement);
        }
    } else {
        AimViewerCamera(device, mesh->centre);
        for (int frame = 0; frame < options.frames; ++frame) {
            RunViewerFrame(device, spinAngle, mesh, buffer);
        }
    }
    return "mesh " + std::to_string(options.mesh) + (options.fit ? ", fitted, " : ", ") + PictureSize(options) +
           ", " + std::to_string(options.frames) + (options.frames == 1 ? " frame" : " frames");
}

}  // namespace

// The steps run in order: the file is checked, the device is made, the level is opened on that
// device, one drawing is chosen, and the PNG is written from the window.
int RunRender(const RenderOptions& options) {
    RequireReadableFile(options.file);
    OffscreenViewer viewer(options.width, options.height);
    if (!viewer.device) {
        throw ToolError("cannot create a " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                        " Direct3D device");
    }
    dxDevice8* device = viewer.device.get();
    // The viewer's choice of depth, or 16-bit pages when asked for.
    const PageDepth depth = options.sixteenBit ? PageDepth::Bits16 : ChoosePageDepth(viewer.context);

    auto level = std::make_unique<trLevel>();
    // Destroyed before the device: its buffers hold the device's vertex buffers.
    std::optional<OpenedLevel> opened = OpenLevel(options.file.c_str(), *level, device, depth);
    if (!opened) {
        throw ToolError("cannot open " + options.file);
    }
    const std::string damage = DamageLine(*level);
    std::string drawn;
    try {
        // --level is chosen over --object, and --object over the default single-mesh drawing.
        drawn = options.level    ? DrawLevel(options, *device, *level, *opened)
                : options.object ? DrawObject(options, *device, *level, *opened)
                                 : DrawMesh(options, *device, *opened);
    } catch (const ToolError& error) {
        // On a damaged level the damage is named first, whatever else went wrong.
        if (!damage.empty()) {
            // Only ToolError is caught here; any other exception passes through without the damage
            // being reported.
            return ReportDamage(options, damage, error.what());
        }
        // On a whole level, the error is rethrown unchanged.
        throw;
    }
    // The PNG is written only after a drawing succeeds. A damaged level still gets its picture,
    // then exits with kExitDamaged.
    WritePng(viewer.window, options.out);
    std::cout << "wrote " << options.out << ": " << drawn << ", "
              << (depth == PageDepth::Bits16 ? "16-bit" : "32-bit") << " pages\n";
    if (!damage.empty()) {
        return ReportDamage(options, damage);
    }
    return kExitOk;
}
