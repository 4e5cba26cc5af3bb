#include "geometry/Framing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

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

// Half the box's size on each axis, the box at least kMinimumExtent thick.
std::array<double, 3> HalfExtents(const Bounds& box) {
    auto half = [](float low, float high) { return std::max<double>(kMinimumExtent, double{high} - low) / 2.0; };
    return {half(box.min.x, box.max.x), half(box.min.y, box.max.y), half(box.min.z, box.max.z)};
}

// The largest scale at which a point, lateral across and depth towards the
// far side of the looked-at origin in view axes (unscaled), stays inside the
// tangent: s * |lateral| <= tangent * (distance + s * depth).
double LateralScaleLimit(double lateral, double depth, double tangent) {
    const double need = std::fabs(lateral) - tangent * depth;
    return need > 0.0 ? tangent * kEyeDistance / need : std::numeric_limits<double>::infinity();
}

// The largest scale that keeps the point at least half the eye distance
// from the eye, well inside the near plane and without steep perspective.
double NearScaleLimit(double depth) {
    return depth < 0.0 ? kEyeDistance / (2.0 * -depth) : std::numeric_limits<double>::infinity();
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
    const auto [halfX, halfY, halfZ] = HalfExtents(modelBounds);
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

ViewFrame FrameBoundsAt(const Bounds& modelBounds, const ProjectionParameters& projection, int panelWidth,
                        int panelHeight, ViewAngle angle) {
    ViewFrame frame;
    frame.camera.eye = {0.0f, kEyeDistance * std::sin(angle.tilt), kEyeDistance * std::cos(angle.tilt)};
    frame.camera.target = {0.0f, 0.0f, 0.0f};
    frame.placement.pivot = modelBounds.Centre();

    D3DXMATRIX turn;
    D3DXMATRIX view;
    D3DXMatrixRotationY(&turn, angle.turn);
    D3DXMatrixLookAtLH(&view, &frame.camera.eye, &frame.camera.target, &frame.camera.up);
    const D3DXMATRIX toView = turn * view;
    const float tangentY = std::tan(projection.fovY / 2.0f);
    const double usableX = UsableTangent(tangentY * projection.aspect, panelWidth);
    const double usableY = UsableTangent(tangentY, panelHeight);
    const std::array<double, 3> half = HalfExtents(modelBounds);
    double scale = std::numeric_limits<double>::infinity();
    for (int corner = 0; corner < 8; ++corner) {
        const double x = (corner & 1) != 0 ? half[0] : -half[0];
        const double y = (corner & 2) != 0 ? half[1] : -half[1];
        const double z = (corner & 4) != 0 ? half[2] : -half[2];
        // The corner's offset from the pivot, turned, in view axes.
        const double across = x * toView._11 + y * toView._21 + z * toView._31;
        const double upward = x * toView._12 + y * toView._22 + z * toView._32;
        const double depth = x * toView._13 + y * toView._23 + z * toView._33;
        scale = std::min({scale, LateralScaleLimit(across, depth, usableX), LateralScaleLimit(upward, depth, usableY),
                          NearScaleLimit(depth)});
    }
    frame.placement.scale = static_cast<float>(scale);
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
