#include "render/dxBufferLuz.h"

#include <cstring>
#include <unordered_map>

namespace {

// Most vertices a buffer takes, so that its size in bytes fits Build's result.
constexpr int32_t kMaxVertexCount = INT32_MAX / dxBufferLuz::kStride;
constexpr int32_t kDrawingBits =
    kPolygonWireframe | kPolygonCullClockwise | kPolygonCullCounterClockwise | kPolygonAlphaTested;

IDirect3DTexture8* TextureOf(const dxPoligono& polygon) {
    return polygon.GetKind() == PolygonKind::LitQuad ? static_cast<const dxCuadradoLuz&>(polygon).GetTexture()
                                                     : static_cast<const dxTrianguloLuz&>(polygon).GetTexture();
}

// The state a polygon is drawn under. Culling is kept as the device reads
// it: counter-clockwise wins when both bits are set.
int32_t BatchFlags(const dxPoligono& polygon, IDirect3DTexture8* texture) {
    int32_t flags = polygon.GetFlags() & kDrawingBits;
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
    if (!polygon || !IsLitKind(polygon->GetKind())) {
        return E_FAIL;
    }
    const bool quad = IsQuadKind(polygon->GetKind());
    if (GetVertexCount() > kMaxVertexCount - (quad ? 6 : 3)) {
        return E_FAIL;
    }
    polygons.push_back(std::move(polygon));
    ++(quad ? quadCount : triangleCount);
    dirty = true;
    return D3D_OK;
}

int32_t dxBufferLuz::Build() {
    if (!dirty) {
        return -1;
    }
    // Which batch each polygon joins, and how many triangles each batch has.
    batches.clear();
    std::unordered_map<BatchKey, std::size_t, BatchKeyHash> batchOf;
    std::vector<std::size_t> polygonBatch;
    polygonBatch.reserve(polygons.size());
    for (const std::unique_ptr<dxPoligono>& polygon : polygons) {
        IDirect3DTexture8* texture = TextureOf(*polygon);
        const BatchKey key{texture, BatchFlags(*polygon, texture)};
        const auto [entry, added] = batchOf.try_emplace(key, batches.size());
        if (added) {
            batches.push_back({key.texture, key.flags, 0, 0});
        }
        batches[entry->second].triangleCount += IsQuadKind(polygon->GetKind()) ? 2 : 1;
        polygonBatch.push_back(entry->second);
    }
    // Each batch's run of the list, then the vertices into their runs.
    std::vector<int32_t> next(batches.size());
    int32_t first = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        batches[i].firstVertex = first;
        next[i] = first;
        first += batches[i].triangleCount * 3;
    }
    vertices = std::make_shared_for_overwrite<LitVertex[]>(static_cast<std::size_t>(GetVertexCount()));
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const auto* r = static_cast<const LitVertex*>(polygons[p]->GetVertexData());
        LitVertex* out = vertices.get() + next[polygonBatch[p]];
        if (IsQuadKind(polygons[p]->GetKind())) {
            const LitVertex triangles[6] = {r[0], r[1], r[2], r[2], r[1], r[3]};
            std::memcpy(out, triangles, sizeof triangles);
            next[polygonBatch[p]] += 6;
        } else {
            std::memcpy(out, r, 3 * sizeof(LitVertex));
            next[polygonBatch[p]] += 3;
        }
    }
    return GetVertexCount() * kStride;
}

std::shared_ptr<const BYTE[]> dxBufferLuz::ShareVertexData() const {
    if (!vertices) {
        return nullptr;
    }
    return std::shared_ptr<const BYTE[]>(vertices, reinterpret_cast<const BYTE*>(vertices.get()));
}
