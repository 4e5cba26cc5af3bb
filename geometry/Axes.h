// The one place that says how a level coordinate becomes a coordinate of
// the display or of a glTF file.
//
// Level axes: x, y pointing down, z; positions are signed 16-bit integers.
// Display axes (Direct3D, left-handed, y up): a level (x, y, z) is
// (x, -y, z). glTF axes (right-handed, y up): a level (x, y, z) is
// (x, -y, -z), a half turn about x, so nothing is mirrored. Each change
// only negates axes. A level integer is negated as a 32-bit integer before
// it becomes a float, so -32768 stays exact.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/Bounds.h"
#include "level/Lista_Mesh.h"
#include "platform/d3d8/d3dx8.h"

// The sign each level axis (x, y, z) takes in a frame of axes.
using AxisSigns = std::array<int, 3>;
inline constexpr AxisSigns kDisplayAxes{1, -1, 1};
inline constexpr AxisSigns kGltfAxes{1, -1, -1};

// A level integer coordinate on an axis of that sign.
constexpr float AxisCoordinate(int sign, int16_t value) { return static_cast<float>(sign * int32_t{value}); }

// The sense a turn about axis (0 x, 1 y, 2 z) takes in the frame: 1 kept,
// -1 reversed. A turn acts in the plane of the two other axes.
constexpr int TurnSign(const AxisSigns& axes, int axis) {
    return axes[static_cast<std::size_t>((axis + 1) % 3)] * axes[static_cast<std::size_t>((axis + 2) % 3)];
}

inline float DisplayY(int16_t y) { return AxisCoordinate(kDisplayAxes[1], y); }

inline D3DXVECTOR3 DisplayPoint(int16_t x, int16_t y, int16_t z) {
    return {AxisCoordinate(kDisplayAxes[0], x), AxisCoordinate(kDisplayAxes[1], y), AxisCoordinate(kDisplayAxes[2], z)};
}
inline D3DXVECTOR3 DisplayPoint(const trMeshVertex& vertex) { return DisplayPoint(vertex.x, vertex.y, vertex.z); }
inline D3DXVECTOR3 DisplayPoint(const trMeshCentre& centre) { return DisplayPoint(centre.x, centre.y, centre.z); }

// A point in level axes (posed, in double precision) on the display, in float.
D3DXVECTOR3 DisplayPoint(const Vector3d& point);
// A box in level axes as the box it makes on the display.
Bounds DisplayBounds(const Bounds3d& bounds);

// A level vertex in glTF axes, times scale (metres per level unit).
std::array<float, 3> GltfPoint(const trMeshVertex& vertex, float scale);
// A direction or offset in level axes, in glTF axes (unscaled).
Vector3d GltfVector(const Vector3d& vector);
