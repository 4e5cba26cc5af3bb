#include "geometry/Framing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/Axes.h"
#include "level/Lista_Mesh.h"

namespace {

// Part of each half-view kept free round the framed box.
constexpr float kMarginFraction = 0.08f;
// The margin is never thinner than this on the panel.
constexpr float kMinimumMarginPixels = 6.0f;
// A box is framed as at least this thick on each axis, so a flat or
// single-point mesh still gets a finite scale.
constexpr float kMinimumExtent = 1.0f;

// The tangent of the half-view on one axis less the margin for a panel of
// panelPixels along it.
float UsableTangent(float halfViewTangent, int panelPixels) {
    const float halfPixels = std::max(1.0f, static_cast<float>(panelPixels) / 2.0f);
    const float margin = std::min(0.5f, std::max(kMarginFraction, kMinimumMarginPixels / halfPixels));
    return halfViewTangent * (1.0f - margin);
}

// The least distance from the eye to the axis of a vertical cylinder of the
// given radius and half-height, seen level with its centre, at which it
// stays inside the tangents: sideways the silhouette's tangent is
// radius / sqrt(d^2 - radius^2); up and down the nearest rim, at d - radius,
// is the steepest.
double FittingDistance(double radius, double halfHeight, double tangentX, double tangentY) {
    const double sideways = radius * std::sqrt(1.0 + 1.0 / (tangentX * tangentX));
    const double upright = radius + halfHeight / tangentY;
    return std::max(sideways, upright);
}

}  // namespace

std::optional<Bounds> VertexBounds(const trMeshVertex* vertices, std::size_t count) {
    if (vertices == nullptr || count == 0) {
        return std::nullopt;
    }
    const D3DXVECTOR3 first = DisplayPoint(vertices[0]);
    Bounds bounds{first, first};
    for (std::size_t i = 1; i < count; ++i) {
        bounds.Include(DisplayPoint(vertices[i]));
    }
    return bounds;
}

std::optional<Bounds> MeshBounds(const trMesh& mesh) {
    return VertexBounds(mesh.vertices.data(), mesh.vertices.size());
}

D3DXMATRIX ModelPlacement::World(float spinAngle) const {
    D3DXMATRIX toPivot;
    D3DXMATRIX scaling;
    D3DXMATRIX spin;
    D3DXMATRIX toPosition;
    D3DXMatrixTranslation(&toPivot, -pivot.x, -pivot.y, -pivot.z);
    D3DXMatrixScaling(&scaling, scale, scale, scale);
    D3DXMatrixRotationY(&spin, spinAngle);
    D3DXMatrixTranslation(&toPosition, position.x, position.y, position.z);
    return toPivot * scaling * spin * toPosition;
}

ViewFrame FrameBounds(const Bounds& modelBounds, const ProjectionParameters& projection, int panelWidth,
                      int panelHeight) {
    const double halfX = std::max<double>(kMinimumExtent, double{modelBounds.max.x} - modelBounds.min.x) / 2.0;
    const double halfY = std::max<double>(kMinimumExtent, double{modelBounds.max.y} - modelBounds.min.y) / 2.0;
    const double halfZ = std::max<double>(kMinimumExtent, double{modelBounds.max.z} - modelBounds.min.z) / 2.0;
    const float tangentY = std::tan(projection.fovY / 2.0f);
    const float tangentX = tangentY * projection.aspect;
    const double distance =
        FittingDistance(std::hypot(halfX, halfZ), halfY, UsableTangent(tangentX, panelWidth),
                        UsableTangent(tangentY, panelHeight));

    ViewFrame frame;
    frame.camera.eye = {0.0f, 0.0f, static_cast<float>(kEyeDistance)};
    frame.camera.target = {0.0f, 0.0f, 0.0f};
    frame.placement.pivot = modelBounds.Centre();
    frame.placement.scale = static_cast<float>(kEyeDistance / distance);
    return frame;
}

ViewFrame CentreView(const trMeshCentre& centre) {
    const D3DXVECTOR3 at = DisplayPoint(centre);
    ViewFrame frame;
    frame.camera.eye = {at.x, at.y, static_cast<float>(int32_t{centre.z} + kEyeDistance)};
    frame.camera.target = at;
    frame.placement.position = at;
    return frame;
}
