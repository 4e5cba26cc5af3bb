// The change from the level's axes to glTF's, written once for every file
// export/ makes: a level position or direction (x, y, z) becomes
// (x, -y, -z). This is a half turn about x, a rotation, so nothing is
// mirrored; the level's y grows downward and glTF's upward. Pure functions.
#pragma once

#include "model/Matrix4.h"

inline Vector3d LevelToGltf(const Vector3d& level) { return {level.x, -level.y, -level.z}; }
