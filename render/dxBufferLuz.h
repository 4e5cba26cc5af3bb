// The lit buffer: the lit polygons of one drawable (a room, say), built into
// one triangle list grouped in batches, each batch the polygons of one
// texture page and one drawing state (fill, culling, cut-out). A batch is
// drawn with one call, so a buffer of thousands of faces costs as many
// calls as it has pages and states, not faces. Double-sided faces, which
// cull nothing, fall in batches of their own.
//
// The buffer owns its built array and its vertex buffer; the pages belong to
// their page set. A face is kept as its page, drawing bits and records (a
// polygon handed in is copied and destroyed) only until the next build,
// which merges the faces added since into a new list: the built list is then
// all the buffer holds of them, so a large buffer is not held twice. A
// polygon of another kind, or a face that would take the array past 2^31
// bytes, is refused (and destroyed). Used on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/ComPtr.h"
#include "render/dxBuffer.h"
#include "render/dxPoligonoLuz.h"

class dxBufferLuz {
public:
    static constexpr int32_t kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr int32_t kStride = sizeof(LitVertex);

    // A run of the built triangle list drawn under one state: flags are the
    // polygons' drawing bits (wireframe, culling, cut-out) with
    // kPolygonTextured added when the page is not null.
    struct Batch {
        IDirect3DTexture8* texture;
        int32_t flags;
        int32_t firstVertex;
        int32_t triangleCount;
    };

    dxBufferLuz() = default;
    ~dxBufferLuz();
    dxBufferLuz(const dxBufferLuz&) = delete;
    dxBufferLuz& operator=(const dxBufferLuz&) = delete;

    // Takes a dxTrianguloLuz or dxCuadradoLuz, keeps its records, page and
    // flags, and returns 0; anything else is refused with E_FAIL.
    HRESULT AddPolygon(std::unique_ptr<dxPoligono> polygon);
    // The same face without a polygon object: 3 records, or 4 in the strip
    // order of a quad (0, 1, 3, 2 of its outline), a page (null: untextured)
    // and the polygon flags.
    HRESULT AddTriangle(IDirect3DTexture8* page, int32_t flags, const LitVertex (&records)[3]);
    HRESULT AddQuad(IDirect3DTexture8* page, int32_t flags, const LitVertex (&records)[4]);
    // Room for count faces to be added before the next build.
    void ReservePolygons(std::size_t count) { pending.reserve(count); }

    int32_t GetTriangleCount() const { return triangleCount; }
    int32_t GetQuadCount() const { return quadCount; }
    // Vertices of the triangle list: 3 a triangle, 6 a quad.
    int32_t GetVertexCount() const { return triangleCount * 3 + quadCount * 6; }
    int32_t GetFVF() const { return kFVF; }
    int32_t GetStride() const { return kStride; }

    // Rebuilds the list and the batches when polygons were added since the
    // last upload: returns the size in bytes of the list, or -1 when there
    // is nothing new to build. Batches come in the order their first
    // polygon was added, and each keeps its polygons in order of addition
    // (the faces of earlier builds included); a quad (a, b, c, d) becomes the
    // triangles (a, b, c) and (c, b, d), as its strip would draw them. The
    // faces added since the last build are released.
    int32_t Build();
    // The list of the last build, null before the first one.
    const void* GetVertexData() const { return vertices.get(); }
    // The same list as a block a vertex buffer may share: a build never
    // changes a list it handed out, it makes a new one.
    std::shared_ptr<const BYTE[]> ShareVertexData() const;
    const std::vector<Batch>& GetBatches() const { return batches; }

    bool IsDirty() const { return dirty; }
    void ClearDirty() { dirty = false; }
    IDirect3DVertexBuffer8* GetVertexBuffer() const { return vertexBuffer.get(); }
    // Takes over the reference passed in; one stored earlier is released.
    void SetVertexBuffer(IDirect3DVertexBuffer8* buffer) { vertexBuffer.reset(buffer); }

private:
    // A face added since the last build.
    struct PendingFace {
        IDirect3DTexture8* texture;
        int32_t flags;  // the polygon's drawing bits
        bool quad;
        LitVertex records[4];  // the 4th unused by a triangle
    };

    HRESULT AddFace(IDirect3DTexture8* page, int32_t flags, bool quad, const LitVertex* records);

    std::vector<PendingFace> pending;
    int32_t triangleCount = 0;
    int32_t quadCount = 0;
    bool dirty = false;
    std::shared_ptr<LitVertex[]> vertices;
    std::vector<Batch> batches;
    ComPtr<IDirect3DVertexBuffer8> vertexBuffer;
};
