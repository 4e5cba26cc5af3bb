/*
 * Turns what a level draw list shows into a flat vector of triangles, each with its texture page
 * and polygon flags, plus a vertex light for room triangles. Room buffers are already in display
 * axes, so their triangles are copied batch by batch. Each mesh instance's built polygons are
 * moved through its world matrix, and quads are split into two triangles. DrawnTriangles adds all
 * of list.rooms first, then list.instances. A room or mesh without a buffer, and a buffer without
 * vertex data, add nothing.
 */
#include "view/DrawnTriangles.h"

#include "level/Lista_Mesh.h"
#include "render/dxBuffer.h"
#include "render/dxBufferLuz.h"
#include "view/LevelView.h"

namespace {

// Placed mesh vertices get opaque white as their colour.
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;

// D3DXVec3Transform treats the point as w = 1, so the world's translation applies. Only x, y and z
// of the result are kept, with the record's u and v.
LitVertex Placed(const TexturedVertex& record, const D3DXMATRIX& world) {
    const D3DXVECTOR3 p(record.x, record.y, record.z);
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &p, &world);
    return {out.x, out.y, out.z, kWhite, record.u, record.v};
}

// A room's built list is in display axes already (its world is the
// identity), batch by batch.
void AppendRoomTriangles(const dxBufferLuz& buffer, dxDevice8::VertexLight light, std::vector<DrawnTriangle>& out) {
    const auto* vertices = static_cast<const LitVertex*>(buffer.GetVertexData());
    if (vertices == nullptr) {
        return;
    }
    for (const dxBufferLuz::Batch& batch : buffer.GetBatches()) {
        // A batch's triangles are stored as consecutive vertex triples starting at firstVertex, so
        // v moves 3 vertices per triangle.
        const LitVertex* v = vertices + batch.firstVertex;
        for (int32_t t = 0; t < batch.triangleCount; ++t, v += 3) {
            // Every triangle of the room carries the same light, taken from the room and the draw
            // options.
            out.push_back({{v[0], v[1], v[2]}, batch.texture, batch.flags, light});
        }
    }
}

}  // namespace

// Reads built polygons in order. Each polygon's records follow the previous one's, and the quad
// flag says whether it has 4 records or 3.
void AppendMeshTriangles(const dxBufferTextura& buffer, const D3DXMATRIX& world, std::vector<DrawnTriangle>& out) {
    const auto* records = static_cast<const TexturedVertex*>(buffer.GetVertexData());
    if (records == nullptr) {
        return;
    }
    for (int32_t i = 0; i < buffer.GetBuiltPolygonCount(); ++i) {
        const int32_t flags = buffer.GetPolygonFlags(i);
        // An untextured polygon gets a null page.
        IDirect3DTexture8* page = (flags & kPolygonTextured) ? buffer.GetPolygonTexture(i) : nullptr;
        const TexturedVertex* r = records;
        out.push_back({{Placed(r[0], world), Placed(r[1], world), Placed(r[2], world)}, page, flags});
        if (flags & kPolygonQuad) {
            // A quad's records a, b, c, d give triangles (a, b, c) and (c, b, d).
            out.push_back({{Placed(r[2], world), Placed(r[1], world), Placed(r[3], world)}, page, flags});
        }
        // A triangle followed by a quad consumes 3 + 4 = 7 records.
        records += (flags & kPolygonQuad) ? 4 : 3;
    }
}

std::vector<DrawnTriangle> DrawnTriangles(const LevelView& view, const LevelDrawList& list,
                                          const LevelDrawOptions& options) {
    std::vector<DrawnTriangle> triangles;
    for (uint32_t room : list.rooms) {
        // A room with no built buffer is skipped.
        if (const dxBufferLuz* buffer = view.RoomBuffer(room)) {
            AppendRoomTriangles(*buffer, view.RoomVertexLight(room, options), triangles);
        }
    }
    for (const MeshInstance& instance : list.instances) {
        // Instances are skipped when the view has no mesh list or the mesh has no buffer.
        if (const dxBufferTextura* buffer = view.Meshes() ? view.Meshes()->GetBuffer(instance.mesh) : nullptr) {
            AppendMeshTriangles(*buffer, instance.world, triangles);
        }
    }
    return triangles;
}
