// Points and axis-aligned boxes, one family for every layer above the level
// file: Vector3d in double precision where posed positions must stay exact
// (level axes), D3DXVECTOR3 in float where the device takes them (display
// axes), and one box template over either. geometry/Axes.h turns one into
// the other.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/d3d8/d3dx8.h"

struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Vector3d&) const = default;
};

// A box; min <= max on every axis.
template <class Point>
struct Box {
    Point min;
    Point max;

    Point Centre() const { return Point{(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
    // Grows the box to hold the point.
    void Include(const Point& point) {
        min = Point{std::min(min.x, point.x), std::min(min.y, point.y), std::min(min.z, point.z)};
        max = Point{std::max(max.x, point.x), std::max(max.y, point.y), std::max(max.z, point.z)};
    }
};

using Bounds = Box<D3DXVECTOR3>;
using Bounds3d = Box<Vector3d>;

// The box of the points; nullopt when there are none.
inline std::optional<Bounds3d> BoundsOf(const std::vector<Vector3d>& points) {
    if (points.empty()) {
        return std::nullopt;
    }
    Bounds3d box{points.front(), points.front()};
    for (const Vector3d& point : points) {
        box.Include(point);
    }
    return box;
}
