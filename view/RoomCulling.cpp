/*
 * Finds the rooms a camera can see. A perspective camera whose eye lies inside a room of the set
 * floods outward from that room breadth-first. Each reached room carries the screen rectangle it
 * is seen through, narrowed by every portal's projected rectangle and widened by union when it is
 * reached again. RoomSet redirects each portal to the room of the set that takes its adjoining
 * room's place. Any other camera keeps the rooms whose boxes meet the view frustum.
 */
#include "view/RoomCulling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>

#include "geometry/Axes.h"
#include "scene/LevelScene.h"
#include "view/LevelCamera.h"

namespace {

// An eye nearer than this to a portal's plane stands in its doorway: the
// room behind is seen through all that its own room is seen through.
constexpr float kDoorwayDepth = 64.0f;
// Rooms are looked at again when seen through more; a level whose portals
// keep widening each other's rectangles stops after this many looks a room.
constexpr std::size_t kLooksPerRoom = 16;

// The result is homogeneous, with no divide by w: D3DXVec3Transform takes the point's w as 1 and
// returns its output pointer.
D3DXVECTOR4 ToClip(const D3DXVECTOR3& point, const D3DXMATRIX& viewProjection) {
    D3DXVECTOR4 clip;
    return *D3DXVec3Transform(&clip, &point, &viewProjection);
}

// The corners in clip space, cut by the near plane (z >= 0): at most one
// more corner than went in.
struct ClippedPortal {
    std::array<D3DXVECTOR4, 5> corners;
    std::size_t count = 0;
};

// Clips against the single plane z >= 0. Each edge a to b keeps a when it is in front and adds the
// crossing point when the ends lie on opposite sides. For example, a.z = 2 and b.z = -2 give t =
// 0.5 and the midpoint.
ClippedPortal ClipToNearPlane(const std::array<D3DXVECTOR4, 4>& corners) {
    ClippedPortal out;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const D3DXVECTOR4& a = corners[i];
        const D3DXVECTOR4& b = corners[(i + 1) % corners.size()];
        if (a.z >= 0.0f) {
            out.corners[out.count++] = a;
        }
        if ((a.z >= 0.0f) != (b.z >= 0.0f)) {
            // The ends have opposite signs here, so the denominator is never zero.
            const float t = a.z / (a.z - b.z);
            out.corners[out.count++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f, a.w + (b.w - a.w) * t};
        }
    }
    return out;
}

// The part of `through` that the portal covers on the picture; empty when
// it covers none of it.
ScreenRect PortalRect(const ScenePortal& portal, const D3DXMATRIX& viewProjection, const ScreenRect& through) {
    std::array<D3DXVECTOR4, 4> clip;
    for (std::size_t c = 0; c < clip.size(); ++c) {
        clip[c] = ToClip(DisplayPoint(portal.corners[c]), viewProjection);
    }
    const ClippedPortal cut = ClipToNearPlane(clip);
    // Starts inverted so the first corner sets every side. If no corner survives the clip, the
    // rectangle stays inverted, and the intersection below comes out Empty.
    ScreenRect rect{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (std::size_t c = 0; c < cut.count; ++c) {
        const D3DXVECTOR4& p = cut.corners[c];
        // Keeps the divide off zero and negative w.
        const float w = std::max(p.w, std::numeric_limits<float>::min());
        rect.left = std::min(rect.left, p.x / w);
        rect.right = std::max(rect.right, p.x / w);
        rect.bottom = std::min(rect.bottom, p.y / w);
        rect.top = std::max(rect.top, p.y / w);
    }
    // Intersects with the incoming rectangle; the result is inverted, and so Empty, when the two
    // do not overlap.
    return {std::max(rect.left, through.left), std::max(rect.bottom, through.bottom),
            std::min(rect.right, through.right), std::min(rect.top, through.top)};
}

// The bounding rectangle of both, which may cover area that neither covers.
ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
    return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
            std::max(a.top, b.top)};
}

// The eye's distance in front of the portal's plane, its normal pointing
// into the room that holds it (negative behind).
float DepthInFront(const ScenePortal& portal, const D3DXVECTOR3& eye) {
    // Normalised so that the dot product is a distance in display units and can be compared with
    // kDoorwayDepth.
    D3DXVECTOR3 normal = DisplayPoint(portal.normal);
    D3DXVec3Normalize(&normal, &normal);
    const D3DXVECTOR3 toEye = eye - DisplayPoint(portal.corners[0]);
    return D3DXVec3Dot(&normal, &toEye);
}

bool Contains(const Bounds& box, const D3DXVECTOR3& p) {
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
           p.z <= box.max.z;
}

double Volume(const Bounds3d& box) {
    return (box.max.x - box.min.x) * (box.max.y - box.min.y) * (box.max.z - box.min.z);
}

class RoomSet {
public:
    // inSet marks the set's rooms and ignores out-of-range numbers. originalOf inverts the
    // alternateRoom links; if two rooms name the same alternate, the later room wins.
    RoomSet(const LevelScene& scene, const std::vector<uint32_t>& rooms, bool flipped)
        : scene(scene), inSet(scene.rooms.size(), false), originalOf(scene.rooms.size()), flipped(flipped) {
        for (uint32_t room : rooms) {
            if (room < inSet.size()) {
                inSet[room] = true;
            }
        }
        for (uint32_t room = 0; room < scene.rooms.size(); ++room) {
            if (const std::optional<uint32_t> alternate = scene.rooms[room].alternateRoom) {
                originalOf[*alternate] = room;
            }
        }
    }

    // The room of the set that stands in room's place, if any.
    std::optional<uint32_t> StandIn(uint32_t room) const {
        const std::optional<uint32_t> alternate = scene.rooms[room].alternateRoom;
        // The flipped set prefers the alternate, then the room, then its original; the default set
        // prefers the room, then its original, then its alternate. For example, room 3 with
        // alternate 7 and a flipped set holding 7 gives 7.
        const std::array<std::optional<uint32_t>, 3> candidates =
            flipped ? std::array{alternate, std::optional(room), originalOf[room]}
                    : std::array{std::optional(room), originalOf[room], alternate};
        for (const std::optional<uint32_t>& candidate : candidates) {
            if (candidate && inSet[*candidate]) {
                return candidate;
            }
        }
        return std::nullopt;
    }

private:
    const LevelScene& scene;
    std::vector<bool> inSet;
    std::vector<std::optional<uint32_t>> originalOf;
    bool flipped;
};

// The smallest room of the set whose box holds the eye.
std::optional<uint32_t> EyeRoom(const LevelScene& scene, const std::vector<uint32_t>& roomSet, const D3DXVECTOR3& eye) {
    std::optional<uint32_t> found;
    for (uint32_t room : roomSet) {
        const std::optional<Bounds3d>& box = scene.rooms[room].bounds;
        if (box && Contains(DisplayBounds(*box), eye) &&
            (!found || Volume(*box) < Volume(*scene.rooms[*found].bounds))) {
            found = room;
        }
    }
    return found;
}

// Rooms without bounds are always kept.
std::vector<uint32_t> RoomsInFrustum(const LevelScene& scene, const std::vector<uint32_t>& roomSet,
                                     const ViewFrustum& frustum) {
    std::vector<uint32_t> rooms;
    for (uint32_t room : roomSet) {
        const std::optional<Bounds3d>& box = scene.rooms[room].bounds;
        if (!box || frustum.Meets(DisplayBounds(*box))) {
            rooms.push_back(room);
        }
    }
    return rooms;
}

std::vector<uint32_t> RoomsThroughPortals(const LevelScene& scene, const RoomSet& set, uint32_t eyeRoom,
                                          const LevelCamera& camera) {
    const D3DXMATRIX viewProjection = camera.ViewProjection();
    std::vector<std::optional<ScreenRect>> seenThrough(scene.rooms.size());
    // The eye room is seen through the whole picture, since ScreenRect defaults to -1..1.
    seenThrough[eyeRoom] = ScreenRect{};
    std::deque<uint32_t> toLook{eyeRoom};
    // When the budget runs out, rooms still queued stay in the result, because their rectangles
    // are already set, but their portals are not followed.
    std::size_t looksLeft = scene.rooms.size() * kLooksPerRoom;
    while (!toLook.empty() && looksLeft-- > 0) {
        const uint32_t room = toLook.front();
        toLook.pop_front();
        const ScreenRect through = *seenThrough[room];
        for (const ScenePortal& portal : scene.rooms[room].portals) {
            const std::optional<uint32_t> behind = set.StandIn(portal.adjoiningRoom);
            const float depth = DepthInFront(portal, camera.eye);
            // An eye more than kDoorwayDepth behind the plane sees the portal from its back, so
            // the portal is skipped.
            if (!behind || depth < -kDoorwayDepth) {
                continue;
            }
            // Within the doorway band the projection is not used; the room behind inherits the
            // current rectangle whole.
            const ScreenRect rect = depth <= kDoorwayDepth ? through : PortalRect(portal, viewProjection, through);
            std::optional<ScreenRect>& seen = seenThrough[*behind];
            // Only new area goes on. Because rectangles only grow, this stops the rooms from
            // queueing each other forever.
            if (rect.Empty() || (seen && seen->Contains(rect))) {
                continue;
            }
            // A room is queued again each time its rectangle grows, so it can sit in the queue
            // more than once; each pop reads its current rectangle.
            seen = seen ? Union(*seen, rect) : rect;
            toLook.push_back(*behind);
        }
    }
    std::vector<uint32_t> rooms;
    // Walking the indices upward gives the ascending order that VisibleRooms promises.
    for (uint32_t room = 0; room < seenThrough.size(); ++room) {
        if (seenThrough[room]) {
            rooms.push_back(room);
        }
    }
    return rooms;
}

}  // namespace

// Planes of Direct3D's clip volume (-w <= x, y <= w, 0 <= z <= w) taken
// back through the matrix: each is a sum of its columns.
ViewFrustum::ViewFrustum(const D3DXMATRIX& m) {
    // Direct3D multiplies row vectors by the matrix (p * M), so each clip coordinate is p dotted
    // with a column.
    auto column = [&m](int c) { return std::array<float, 4>{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]}; };
    const std::array<float, 4> x = column(0), y = column(1), z = column(2), w = column(3);
    // In order: left (w + x), right (w - x), bottom (w + y), top (w - y), near (z), far (w - z).
    const std::array<std::array<float, 4>, 6> sums = {{{w[0] + x[0], w[1] + x[1], w[2] + x[2], w[3] + x[3]},
                                                       {w[0] - x[0], w[1] - x[1], w[2] - x[2], w[3] - x[3]},
                                                       {w[0] + y[0], w[1] + y[1], w[2] + y[2], w[3] + y[3]},
                                                       {w[0] - y[0], w[1] - y[1], w[2] - y[2], w[3] - y[3]},
                                                       z,
                                                       {w[0] - z[0], w[1] - z[1], w[2] - z[2], w[3] - z[3]}}};
    for (std::size_t i = 0; i < sums.size(); ++i) {
        // The planes are left unnormalised, because only the sign of p . n + d is tested.
        planes[i] = {{sums[i][0], sums[i][1], sums[i][2]}, sums[i][3]};
    }
}

bool ViewFrustum::Meets(const Bounds& box) const {
    for (const Plane& plane : planes) {
        // The corner farthest along the plane's normal.
        const D3DXVECTOR3 corner(plane.normal.x >= 0.0f ? box.max.x : box.min.x,
                                 plane.normal.y >= 0.0f ? box.max.y : box.min.y,
                                 plane.normal.z >= 0.0f ? box.max.z : box.min.z);
        if (D3DXVec3Dot(&plane.normal, &corner) + plane.d < 0.0f) {
            return false;
        }
    }
    return true;
}

VisibleRooms FindVisibleRooms(const LevelScene& scene, const std::vector<uint32_t>& roomSet, bool flipped,
                              const LevelCamera& camera) {
    // Out-of-range room numbers are dropped before anything indexes scene.rooms.
    std::vector<uint32_t> rooms;
    for (uint32_t room : roomSet) {
        if (room < scene.rooms.size()) {
            rooms.push_back(room);
        }
    }
    VisibleRooms visible;
    // Only a perspective camera looks for an eye room; any other projection always takes the
    // frustum test.
    if (camera.projection == CameraProjection::Perspective) {
        visible.eyeRoom = EyeRoom(scene, rooms, camera.eye);
    }
    visible.rooms = visible.eyeRoom
                        ? RoomsThroughPortals(scene, RoomSet(scene, rooms, flipped), *visible.eyeRoom, camera)
                        : RoomsInFrustum(scene, rooms, ViewFrustum(camera.ViewProjection()));
    return visible;
}
