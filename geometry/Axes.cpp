/*
 * Converts level points, boxes, vertices and vectors into display or glTF axes by multiplying each
 * coordinate by the sign that kDisplayAxes or kGltfAxes gives its axis. Boxes are converted one
 * axis at a time through AxisRange.
 */
#include "geometry/Axes.h"

namespace {

double Signed(int sign, double value) { return sign * value; }

// The ends of one axis of a box after the change: a negated axis swaps them.
void AxisRange(int sign, double min, double max, float& outMin, float& outMax) {
    // The ends swap on a negated axis so that min stays at most max: with sign -1, min 2 and max 5
    // give outMin -5 and outMax -2.
    outMin = static_cast<float>(Signed(sign, sign < 0 ? max : min));
    outMax = static_cast<float>(Signed(sign, sign < 0 ? min : max));
}

}  // namespace

D3DXVECTOR3 DisplayPoint(const Vector3d& point) {
    // Signs are applied in double, and only the result is narrowed to float.
    return {static_cast<float>(Signed(kDisplayAxes[0], point.x)), static_cast<float>(Signed(kDisplayAxes[1], point.y)),
            static_cast<float>(Signed(kDisplayAxes[2], point.z))};
}

Bounds DisplayBounds(const Bounds3d& bounds) {
    Bounds display;
    AxisRange(kDisplayAxes[0], bounds.min.x, bounds.max.x, display.min.x, display.max.x);
    AxisRange(kDisplayAxes[1], bounds.min.y, bounds.max.y, display.min.y, display.max.y);
    AxisRange(kDisplayAxes[2], bounds.min.z, bounds.max.z, display.min.z, display.max.z);
    return display;
}

std::array<float, 3> GltfPoint(const trMeshVertex& vertex, float scale) {
    return {AxisCoordinate(kGltfAxes[0], vertex.x) * scale, AxisCoordinate(kGltfAxes[1], vertex.y) * scale,
            AxisCoordinate(kGltfAxes[2], vertex.z) * scale};
}

Vector3d GltfVector(const Vector3d& vector) {
    return {Signed(kGltfAxes[0], vector.x), Signed(kGltfAxes[1], vector.y), Signed(kGltfAxes[2], vector.z)};
}
