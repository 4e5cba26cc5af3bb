// The change from the level's axes to glTF's, written once for every file
// export/ makes: a level position or direction (x, y, z) becomes
// (x, -y, -z). This is a half turn about x, a rotation, so nothing is
// mirrored; the level's y grows downward and glTF's upward. A transform of
// the level's axes (a turn and a move, as model/ and scene/ make them)
// becomes a glTF translation and rotation the same way. Pure functions.
#pragma once

#include <array>

#include "model/Matrix4.h"

using GltfQuaternion = std::array<double, 4>;  // x, y, z, w as glTF orders them

inline Vector3d LevelToGltf(const Vector3d& level) { return {level.x, -level.y, -level.z}; }

// A node's translation (scaled, metres) and rotation in glTF's axes.
struct GltfTransform {
    std::array<double, 3> translation{};
    GltfQuaternion rotation{0, 0, 0, 1};
};

// The transform that moves a point as levelMatrix moves it in the level's
// axes, seen in glTF's axes, its translation times scale. levelMatrix must
// be a rotation followed by a translation (no scaling or mirroring).
GltfTransform GltfTransformOf(const Matrix4& levelMatrix, double scale);
