// A transform of the level's axes (a turn and a move, as model/ and scene/
// make them) as a glTF node's translation and rotation, by the change of
// axes of geometry/Axes.h. Pure functions.
#pragma once

#include <array>

#include "model/Matrix4.h"

using GltfQuaternion = std::array<double, 4>;  // x, y, z, w as glTF orders them

// A node's translation (scaled, metres) and rotation in glTF's axes.
struct GltfTransform {
    std::array<double, 3> translation{};
    GltfQuaternion rotation{0, 0, 0, 1};
};

// The transform that moves a point as levelMatrix moves it in the level's
// axes, seen in glTF's axes, its translation times scale. levelMatrix must
// be a rotation followed by a translation (no scaling or mirroring).
GltfTransform GltfTransformOf(const Matrix4& levelMatrix, double scale);
