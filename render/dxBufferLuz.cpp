/*
 * Collects lit faces as pending copies and, on Build, merges them into one triangle list grouped
 * by page and drawing state. AddPolygon, AddTriangle and AddQuad all pass to AddFace, which checks
 * the size limit, copies the records and bumps the face counts at once, so GetVertexCount already
 * includes faces not yet built. Build keeps each earlier batch's vertices in order within that
 * batch, appends new faces to their batch or to new batches at the end, and swaps in a fresh
 * array, so a list already handed out through ShareVertexData is never written again.
 */
#include "render/dxBufferLuz.h"

#include <cstring>
#include <unordered_map>

namespace {

// Most vertices a buffer takes, so that its size in bytes fits Build's result.
constexpr int32_t kMaxVertexCount = INT32_MAX / dxBufferLuz::kStride;
// Only these bits take part in a batch key; any other polygon bit is dropped, so faces that differ
// only there share a batch.
constexpr int32_t kDrawingBits =
    kPolygonWireframe | kPolygonCullClockwise | kPolygonCullCounterClockwise | kPolygonAlphaTested;

// Callers check IsLitKind first; any lit kind other than LitQuad is read as a triangle.
IDirect3DTexture8* TextureOf(const dxPoligono& polygon) {
    return polygon.GetKind() == PolygonKind::LitQuad ? static_cast<const dxCuadradoLuz&>(polygon).GetTexture()
                                                     : static_cast<const dxTrianguloLuz&>(polygon).GetTexture();
}

// The state a face is drawn under. Culling is kept as the device reads it:
// counter-clockwise wins when both bits are set.
int32_t BatchFlags(int32_t polygonFlags, IDirect3DTexture8* texture) {
    // Example: wireframe with both cull bits set keeps wireframe and counter-clockwise only, and a
    // non-null page adds kPolygonTextured.
    int32_t flags = polygonFlags & kDrawingBits;
    if (flags & kPolygonCullCounterClockwise) {
        flags &= ~kPolygonCullClockwise;
    }
    return texture != nullptr ? flags | kPolygonTextured : flags;
}

struct BatchKey {
    IDirect3DTexture8* texture;
    int32_t flags;
    bool operator==(const BatchKey&) const = default;
};
struct BatchKeyHash {
    std::size_t operator()(const BatchKey& key) const {
        return std::hash<const void*>()(key.texture) ^ static_cast<std::size_t>(key.flags) * 0x9E3779B97F4A7C15u;
    }
};

}  // namespace

dxBufferLuz::~dxBufferLuz() { vertexBuffer.reset(); }

HRESULT dxBufferLuz::AddPolygon(std::unique_ptr<dxPoligono> polygon) {
    // A refused polygon is destroyed with the unique_ptr on return, as is an accepted one once its
    // records are copied.
    if (!polygon || !IsLitKind(polygon->GetKind())) {
        return E_FAIL;
    }
    return AddFace(TextureOf(*polygon), polygon->GetFlags(), IsQuadKind(polygon->GetKind()),
                   static_cast<const LitVertex*>(polygon->GetVertexData()));
}

HRESULT dxBufferLuz::AddTriangle(IDirect3DTexture8* page, int32_t flags, const LitVertex (&records)[3]) {
    return AddFace(page, flags, false, records);
}

HRESULT dxBufferLuz::AddQuad(IDirect3DTexture8* page, int32_t flags, const LitVertex (&records)[4]) {
    return AddFace(page, flags, true, records);
}

HRESULT dxBufferLuz::AddFace(IDirect3DTexture8* page, int32_t flags, bool quad, const LitVertex* records) {
    // Written as a subtraction so the test cannot overflow: with the count at kMaxVertexCount - 5,
    // a triangle still fits and a quad is refused.
    if (GetVertexCount() > kMaxVertexCount - (quad ? 6 : 3)) {
        return E_FAIL;
    }
    PendingFace& face = pending.emplace_back(PendingFace{page, flags, quad, {}});
    std::memcpy(face.records, records, (quad ? 4 : 3) * sizeof(LitVertex));
    // Counts grow here, not in Build, which sizes its new array by GetVertexCount.
    ++(quad ? quadCount : triangleCount);
    dirty = true;
    return D3D_OK;
}

int32_t dxBufferLuz::Build() {
    if (!dirty) {
        // Build does not clear dirty itself; until ClearDirty, a second Build with no new faces
        // makes a new copy of the same list.
        return -1;
    }
    // The batches of the last build keep their places; each face added since
    // joins its batch after the faces already there, or opens a new batch
    // after them. Which batch each face joins, and the batches' sizes.
    std::vector<Batch> merged = batches;
    std::unordered_map<BatchKey, std::size_t, BatchKeyHash> batchOf;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        batchOf.emplace(BatchKey{merged[i].texture, merged[i].flags}, i);
    }
    std::vector<std::size_t> faceBatch;
    faceBatch.reserve(pending.size());
    for (const PendingFace& face : pending) {
        const BatchKey key{face.texture, BatchFlags(face.flags, face.texture)};
        // An unseen key takes the next index, so batches stay in the order of their first face.
        const auto [entry, added] = batchOf.try_emplace(key, merged.size());
        if (added) {
            merged.push_back({key.texture, key.flags, 0, 0});
        }
        merged[entry->second].triangleCount += face.quad ? 2 : 1;
        faceBatch.push_back(entry->second);
    }
    // Each batch's run of the new list: first what it held, then its new faces.
    std::vector<int32_t> next(merged.size());
    // Example: old batches A (2 triangles at 0) and B (1 at 6), then a triangle for A and a quad
    // for a new C: A starts at 0 with 3 triangles, B at 9, C at 12, 18 vertices in all.
    int32_t first = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        merged[i].firstVertex = first;
        next[i] = first;
        first += merged[i].triangleCount * 3;
    }
    // Left uninitialised: the batch runs cover exactly GetVertexCount vertices, and every slot is
    // written below.
    auto list = std::make_shared_for_overwrite<LitVertex[]>(static_cast<std::size_t>(GetVertexCount()));
    // Old batch i is still merged batch i, since merged began as a copy; its vertices are read at
    // the old firstVertex, as batches is not yet replaced.
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const int32_t count = batches[i].triangleCount * 3;
        std::memcpy(list.get() + next[i], vertices.get() + batches[i].firstVertex,
                    static_cast<std::size_t>(count) * sizeof(LitVertex));
        next[i] += count;
    }
    for (std::size_t f = 0; f < pending.size(); ++f) {
        const LitVertex* r = pending[f].records;
        LitVertex* out = list.get() + next[faceBatch[f]];
        if (pending[f].quad) {
            // Records are in strip order, so (c, b, d) keeps the winding the strip gives its
            // second triangle.
            const LitVertex triangles[6] = {r[0], r[1], r[2], r[2], r[1], r[3]};
            std::memcpy(out, triangles, sizeof triangles);
            next[faceBatch[f]] += 6;
        } else {
            std::memcpy(out, r, 3 * sizeof(LitVertex));
            next[faceBatch[f]] += 3;
        }
    }
    vertices = std::move(list);
    batches = std::move(merged);
    // Swapping with an empty vector frees the pending records' storage, which clear would keep.
    std::vector<PendingFace>().swap(pending);
    // Cannot overflow: AddFace keeps the count at most kMaxVertexCount.
    return GetVertexCount() * kStride;
}

std::shared_ptr<const BYTE[]> dxBufferLuz::ShareVertexData() const {
    if (!vertices) {
        return nullptr;
    }
    // Aliasing constructor: the byte view shares ownership of the vertex array, so the array lives
    // while any holder keeps it.
    return std::shared_ptr<const BYTE[]>(vertices, reinterpret_cast<const BYTE*>(vertices.get()));
}
