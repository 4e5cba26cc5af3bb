/*
 * Makes a placement's matrix from its translation times its turn about y.
 */
#include "scene/Placement.h"

Matrix4 PlacementMatrix(const Placement& placement) {
    const Vector3d& p = placement.position;
    return Matrix4::Translation(p.x, p.y, p.z) * Matrix4::RotationY(placement.angle, kPlacementStepsPerTurn);
}
