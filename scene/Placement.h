// Where a static or an item stands: a position in level coordinates and a
// turn about the vertical axis, 65,536 steps per turn. The turn has the
// sense of a frame's y rotation in model/ (Matrix4::RotationY), so a part
// posed by a frame and then placed turns the same way as the frame turns
// it. Plain values: any thread.
#pragma once

#include <cstdint>

#include "model/Matrix4.h"

constexpr uint32_t kPlacementStepsPerTurn = 65536;

struct Placement {
    Vector3d position;
    uint16_t angle = 0;
    bool operator==(const Placement&) const = default;
};

// T(position) x Ry(angle): a point of the placed object in its own axes to
// level coordinates.
Matrix4 PlacementMatrix(const Placement& placement);
