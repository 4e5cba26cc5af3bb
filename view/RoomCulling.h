// Which rooms a camera can see, so that a frame submits only those.
//
// With the eye inside a room, the rooms seen are that room and those seen
// through its portals: each portal facing the eye is projected on the
// picture, its rectangle clipped to the rectangle through which its room
// is seen, and the room behind it is seen through what is left; rooms seen
// through several portals are seen through the union. Otherwise (the eye
// outside every room, a framed overview or a map) the rooms are those whose
// box meets the view frustum.
//
// The rooms considered are one set of the scene (its default or flipped
// rooms): a portal leads to the room of that set that stands in its
// adjoining room's place (the alternate room, in the flipped set), and to
// nothing when there is none.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/Bounds.h"
#include "platform/d3d8/d3dx8.h"

struct LevelCamera;
struct LevelScene;

// A rectangle of the picture in normalised device coordinates: x and y
// from -1 to 1, y up.
struct ScreenRect {
    float left = -1.0f;
    float bottom = -1.0f;
    float right = 1.0f;
    float top = 1.0f;

    bool Empty() const { return left >= right || bottom >= top; }
    bool Contains(const ScreenRect& other) const {
        return left <= other.left && bottom <= other.bottom && right >= other.right && top >= other.top;
    }
};

// The six planes of the view volume of a view-projection matrix: a point
// p (display axes) is inside when p . n + d >= 0 for each.
class ViewFrustum {
public:
    explicit ViewFrustum(const D3DXMATRIX& viewProjection);
    // False only when the box lies wholly outside one of the planes.
    bool Meets(const Bounds& box) const;

private:
    struct Plane {
        D3DXVECTOR3 normal;
        float d;
    };
    Plane planes[6];
};

struct VisibleRooms {
    std::vector<uint32_t> rooms;  // ascending
    // The room of the set the eye is in, when it is in one.
    std::optional<uint32_t> eyeRoom;
};

// The rooms of roomSet (ascending room numbers of the scene) that the
// camera sees; flipped says which of the scene's sets roomSet is.
VisibleRooms FindVisibleRooms(const LevelScene& scene, const std::vector<uint32_t>& roomSet, bool flipped,
                              const LevelCamera& camera);
