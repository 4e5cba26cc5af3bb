/*
 * Turns poses and bounds in level axes into Direct3D world matrices and camera settings, and draws
 * each part's buffer. DisplayWorld multiplies each pose element by its row and column axis signs
 * and transposes it for row vectors. DrawPosedObject multiplies each buffer's world by the
 * placement and then by that matrix before drawing it.
 */
#include "model/ObjectView.h"

#include "geometry/Axes.h"
#include "geometry/ViewerFrame.h"
#include "level/Lista_Mesh.h"
#include "render/dxBuffer.h"
#include "render/dxDevice8.h"

namespace {

// Level y points down, the display's up: the pose is conjugated by the change
// of axes (w, the fourth coordinate, keeps its sign).
double DisplaySign(int axis) { return axis < 3 ? kDisplayAxes[static_cast<std::size_t>(axis)] : 1; }

}  // namespace

// With display axes (x, -y, z), an element in row 1 or column 1 but not both changes sign; the
// translation's y, at row 1 column 3, is negated.
D3DXMATRIX DisplayWorld(const Matrix4& pose) {
    D3DXMATRIX world;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row vectors: element (r, c) of the column-vector form goes to (c, r).
            world.m[c][r] = static_cast<float>(DisplaySign(r) * DisplaySign(c) * pose.At(r, c));
        }
    }
    return world;
}

D3DXVECTOR3 DisplayCentre(const Bounds3d& bounds) { return DisplayPoint(bounds.Centre()); }

void AimAtBounds(dxDevice8& device, const Bounds3d& bounds) {
    const D3DXVECTOR3 centre = DisplayCentre(bounds);
    device.SetEye(centre.x, centre.y, centre.z + kEyeDistance);
    device.SetTarget(centre.x, centre.y, centre.z);
}

ViewFrame FrameObject(const Bounds3d& bounds, int panelWidth, int panelHeight, float aspect) {
    return FrameBounds(DisplayBounds(bounds), ViewerProjection(aspect), panelWidth, panelHeight);
}

void DrawPosedObject(dxDevice8& device, const Lista_Mesh& meshes, const MoveableModel& model,
                     const std::vector<Matrix4>& pose, const D3DXMATRIX& placement) {
    // Stops at the shorter of the mesh list and the pose, so parts without a matrix are not drawn.
    for (std::size_t part = 0; part < model.meshes.size() && part < pose.size(); ++part) {
        dxBufferTextura* buffer = meshes.GetBuffer(model.meshes[part]);
        // A part whose buffer lookup gives null is skipped, and the remaining parts are still
        // drawn.
        if (buffer == nullptr) {
            continue;
        }
        buffer->MultiplyWorld(placement);
        buffer->MultiplyWorld(DisplayWorld(pose[part]));
        device.DrawBuffer(buffer, 0);
    }
}

void DrawStaticMesh(dxDevice8& device, const Lista_Mesh& meshes, int32_t mesh, const D3DXMATRIX& placement) {
    dxBufferTextura* buffer = meshes.GetBuffer(mesh);
    if (buffer != nullptr) {
        buffer->MultiplyWorld(placement);
        device.DrawBuffer(buffer, 0);
    }
}

std::vector<Vector3d> MeshVertices(const Lista_Mesh& meshes, int32_t mesh) {
    std::vector<Vector3d> points;
    trMesh* record = nullptr;
    // Only a result of 1 is taken as success; any other result gives an empty list.
    if (meshes.GetMesh(mesh, record) == 1) {
        for (const trMeshVertex& v : record->vertices) {
            points.push_back(PointOf(v));
        }
    }
    return points;
}
