/*
 * Finds what lies under a pixel by testing the camera's pick ray against the triangles of the
 * frame's plan. PickAt asks the view for the same plan a Draw with these options would use, then
 * feeds triangles to one NearestHit: first each room face, rebuilt from the scene's vertices, then
 * each instance's mesh triangles as the device draws them. NearestHit drops triangles its culling
 * rule skips, intersects the rest with the ray, turns the hit's step along the ray into a depth
 * along the view and keeps the nearest hit between the near and far planes.
 */
#include "view/LevelPick.h"

#include <array>
#include <cmath>
#include <vector>

#include "geometry/Axes.h"
#include "level/Lista_Mesh.h"
#include "render/dxBuffer.h"
#include "scene/LevelScene.h"
#include "view/DrawnTriangles.h"
#include "view/LevelCamera.h"
#include "view/LevelView.h"

namespace {

using Triangle = std::array<D3DXVECTOR3, 3>;

// The nearest hit so far, as a depth along the view and what it hit.
class NearestHit {
public:
    // The ray and the camera are kept by reference, so both must outlive this object, as PickAt's
    // locals do.
    NearestHit(const LevelCamera& camera, const PickRay& ray) : ray(ray), camera(camera) {
        D3DXVECTOR3 forward = camera.target - camera.eye;
        D3DXVec3Normalize(&forward, &forward);
        // A perspective ray starts at the eye with unit length, so this is the cosine between ray
        // and view, and step times it is the depth from the eye's plane. An orthographic ray runs
        // along forward, giving 1.
        depthPerStep = D3DXVec3Dot(&ray.direction, &forward);
    }

    // Tries one triangle drawn under the polygon flags' culling.
    void Try(const Triangle& t, int32_t flags, const LevelPick& what) {
        const D3DXVECTOR3 edge1 = t[1] - t[0];
        const D3DXVECTOR3 edge2 = t[2] - t[0];
        D3DXVECTOR3 normal;
        D3DXVec3Cross(&normal, &edge1, &edge2);
        // Clockwise on screen (the front) when the normal points back at the eye.
        const float facing = D3DXVec3Dot(&normal, &ray.direction);
        // A counter-clockwise-culled triangle is skipped unless it faces the eye, and a
        // clockwise-culled one is skipped unless it faces away. Edge-on triangles (facing 0) are
        // skipped under either rule, and the clockwise rule applies only when the
        // counter-clockwise bit is clear.
        if (((flags & kPolygonCullCounterClockwise) && facing >= 0.0f) ||
            ((flags & kPolygonCullClockwise) && !(flags & kPolygonCullCounterClockwise) && facing <= 0.0f)) {
            return;
        }
        const std::optional<float> step = Intersect(t, edge1, edge2);
        if (!step) {
            return;
        }
        const float depth = *step * depthPerStep;
        // A hit at an equal depth keeps the earlier one, so a room face beats a mesh triangle at
        // the same depth.
        if (depth < camera.zNear || depth > camera.zFar || (best && best->depth <= depth)) {
            return;
        }
        // The depth passed in with what is overwritten here.
        best = what;
        best->depth = depth;
    }

    const std::optional<LevelPick>& Best() const { return best; }

private:
    // Moeller and Trumbore: the step along the ray where it crosses the
    // triangle, if it does (edges and corners included).
    std::optional<float> Intersect(const Triangle& t, const D3DXVECTOR3& edge1, const D3DXVECTOR3& edge2) const {
        D3DXVECTOR3 p;
        D3DXVec3Cross(&p, &ray.direction, &edge2);
        const float determinant = D3DXVec3Dot(&edge1, &p);
        // A determinant near zero means the ray runs parallel to the triangle's plane.
        if (std::abs(determinant) < 1e-12f) {
            return std::nullopt;
        }
        const D3DXVECTOR3 s = ray.origin - t[0];
        const float u = D3DXVec3Dot(&s, &p) / determinant;
        D3DXVECTOR3 q;
        D3DXVec3Cross(&q, &s, &edge1);
        const float v = D3DXVec3Dot(&ray.direction, &q) / determinant;
        // u and v weight corners 1 and 2, so the hit lies outside when either is negative or they
        // sum past 1.
        if (u < 0.0f || v < 0.0f || u + v > 1.0f) {
            return std::nullopt;
        }
        const float step = D3DXVec3Dot(&edge2, &q) / determinant;
        // Only hits ahead of the origin count, so a triangle behind the eye or behind the
        // orthographic view plane is missed.
        return step > 0.0f ? std::optional(step) : std::nullopt;
    }

    const PickRay& ray;
    const LevelCamera& camera;
    float depthPerStep = 1.0f;
    std::optional<LevelPick> best;
};

// A rectangle is drawn as the strip 0, 1, 3, 2: the triangles (0, 1, 3)
// and (3, 1, 2).
void TryRoom(NearestHit& hits, const SceneRoom& room, uint32_t roomNumber) {
    // BuildRoomBuffer stores a rectangle's records as corners 0, 1, 3, 2 and draws them as the
    // strip (0, 1, 2), (2, 1, 3), which maps back to corners (0, 1, 3) and (3, 1, 2).
    static constexpr std::array<std::array<int, 3>, 2> kRectangleHalves{{{0, 1, 3}, {3, 1, 2}}};
    for (uint32_t f = 0; f < room.faces.size(); ++f) {
        const SceneFace& face = room.faces[f];
        // The same culling the room buffer gets. The alpha-tested bit does not change culling, so
        // it is left out.
        const int32_t flags = face.doubleSided ? 0 : kPolygonCullCounterClockwise;
        const LevelPick what{PickedKind::RoomFace, roomNumber, f};
        for (std::size_t half = 0; half < (face.cornerCount == 4 ? 2u : 1u); ++half) {
            const std::array<int, 3>& corners = face.cornerCount == 4 ? kRectangleHalves[half] : std::array{0, 1, 2};
            Triangle t;
            for (std::size_t c = 0; c < 3; ++c) {
                t[c] = DisplayPoint(room.vertices[face.vertices[static_cast<std::size_t>(corners[c])]].position);
            }
            hits.Try(t, flags, what);
        }
    }
}

D3DXVECTOR3 PositionOf(const LitVertex& corner) { return {corner.x, corner.y, corner.z}; }

// The mesh's triangles as the device draws them.
void TryInstance(NearestHit& hits, const dxBufferTextura& buffer, const D3DXMATRIX& world, const LevelPick& what) {
    // The mesh's triangles are rebuilt at this instance's world for every instance tried.
    std::vector<DrawnTriangle> triangles;
    AppendMeshTriangles(buffer, world, triangles);
    for (const DrawnTriangle& t : triangles) {
        hits.Try({PositionOf(t.corners[0]), PositionOf(t.corners[1]), PositionOf(t.corners[2])}, t.flags, what);
    }
}

LevelPick InstancePick(const LevelScene& scene, const MeshInstance& instance) {
    if (instance.kind == MeshInstance::Kind::Static) {
        // face stays 0 for a static or an item; the room is the one stored with the static or
        // item.
        return {PickedKind::Static, scene.statics[instance.index].room, 0, instance.index, instance.mesh};
    }
    return {PickedKind::Item, scene.items[instance.index].room, 0, instance.index, instance.mesh};
}

}  // namespace

std::optional<LevelPick> PickAt(const LevelView& view, const LevelCamera& camera, const LevelDrawOptions& options,
                                float x, float y, int width, int height) {
    // Same camera and options as the frame, so the pick tests the rooms and instances the frame
    // drew, in the same order.
    const LevelDrawList list = view.Plan(camera, options);
    const PickRay ray = RayThroughPixel(camera, x, y, width, height);
    NearestHit hits(camera, ray);
    const LevelScene& scene = view.Scene();
    for (uint32_t room : list.rooms) {
        TryRoom(hits, scene.rooms[room], room);
    }
    for (const MeshInstance& instance : list.instances) {
        // Without a mesh list or a buffer for this mesh, the view draws nothing here, so nothing
        // can be hit.
        const dxBufferTextura* buffer = view.Meshes() ? view.Meshes()->GetBuffer(instance.mesh) : nullptr;
        if (buffer != nullptr) {
            TryInstance(hits, *buffer, instance.world, InstancePick(scene, instance));
        }
    }
    // nullopt when no triangle passed the culling, the intersection and the depth range.
    return hits.Best();
}
