#include "export/GltfAxes.h"

#include <cmath>

#include "geometry/Axes.h"

namespace {

// The unit quaternion of a rotation matrix r (rows), taken from its largest
// diagonal term so that no division by a small number occurs.
GltfQuaternion QuaternionOf(const double (&r)[3][3]) {
    const double trace = r[0][0] + r[1][1] + r[2][2];
    GltfQuaternion q;
    if (trace > 0) {
        const double s = 2.0 * std::sqrt(1.0 + trace);
        q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, s / 4};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        q = {s / 4, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
    } else if (r[1][1] > r[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        q = {(r[0][1] + r[1][0]) / s, s / 4, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, s / 4, (r[1][0] - r[0][1]) / s};
    }
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& component : q) {
        component /= length;
    }
    return q;
}

}  // namespace

GltfTransform GltfTransformOf(const Matrix4& levelMatrix, double scale) {
    const Vector3d origin = levelMatrix.Apply({});
    // Column j of the rotation in glTF's axes: glTF's axis j taken into the
    // level's axes, turned there, and taken back.
    double r[3][3];
    for (int j = 0; j < 3; ++j) {
        const Vector3d axis{j == 0 ? 1.0 : 0.0, j == 1 ? 1.0 : 0.0, j == 2 ? 1.0 : 0.0};
        const Vector3d turned = levelMatrix.Apply(GltfVector(axis));
        const Vector3d column = GltfVector({turned.x - origin.x, turned.y - origin.y, turned.z - origin.z});
        r[0][j] = column.x;
        r[1][j] = column.y;
        r[2][j] = column.z;
    }
    const Vector3d t = GltfVector(origin);
    return {{t.x * scale, t.y * scale, t.z * scale}, QuaternionOf(r)};
}
