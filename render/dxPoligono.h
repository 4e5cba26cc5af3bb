// Triangles and quads held as fixed blocks of Direct3D vertex records, ready
// to be copied as one block into a polygon buffer's vertex array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8.h"

// Position and diffuse colour (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct ColouredVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// Position and one texture coordinate pair (D3DFVF_XYZ | D3DFVF_TEX1).
struct TexturedVertex {
    float x, y, z;
    float u, v;
};

static_assert(sizeof(ColouredVertex) == 16);
static_assert(offsetof(ColouredVertex, x) == 0 && offsetof(ColouredVertex, y) == 4 &&
              offsetof(ColouredVertex, z) == 8 && offsetof(ColouredVertex, colour) == 12);
static_assert(sizeof(TexturedVertex) == 20);
static_assert(offsetof(TexturedVertex, x) == 0 && offsetof(TexturedVertex, y) == 4 &&
              offsetof(TexturedVertex, z) == 8 && offsetof(TexturedVertex, u) == 12 &&
              offsetof(TexturedVertex, v) == 16);

// The concrete polygon classes, told apart exactly (a textured triangle is
// also a dxTriangulo by inheritance, but never the same kind). The lit kinds
// are textured polygons with a colour per vertex (render/dxPoligonoLuz.h).
enum class PolygonKind { Triangle, Quad, TexturedTriangle, TexturedQuad, LitTriangle, LitQuad };

constexpr bool IsQuadKind(PolygonKind kind) {
    return kind == PolygonKind::Quad || kind == PolygonKind::TexturedQuad || kind == PolygonKind::LitQuad;
}
// Textured with plain textured records (TexturedVertex).
constexpr bool IsTexturedKind(PolygonKind kind) {
    return kind == PolygonKind::TexturedTriangle || kind == PolygonKind::TexturedQuad;
}
constexpr bool IsLitKind(PolygonKind kind) { return kind == PolygonKind::LitTriangle || kind == PolygonKind::LitQuad; }
// Vertex records a polygon of this kind holds: 3 or 4.
constexpr int RecordCountOf(PolygonKind kind) { return IsQuadKind(kind) ? 4 : 3; }

class dxPoligono {
public:
    virtual ~dxPoligono();
    dxPoligono(const dxPoligono&) = delete;
    dxPoligono& operator=(const dxPoligono&) = delete;

    // First vertex record of the polygon's own record kind: ColouredVertex
    // for the coloured classes, TexturedVertex for the textured ones.
    virtual void* GetVertexData() = 0;
    // Stores the position of the next vertex; E_FAIL once the polygon is full.
    virtual HRESULT AddVertex(float x, float y, float z) = 0;
    virtual PolygonKind GetKind() const = 0;

    int32_t GetFlags() const { return flags; }

    // The records now also are an uploaded vertex buffer's bytes (a buffer's
    // record block shared with it): from here on the polygon moves them to a
    // block of its own before it changes them, so the vertex buffer keeps
    // what was uploaded.
    void ShareRecords() { recordsShared = true; }
    // Vertices added so far.
    int32_t GetVertexCount() const { return vertexCount; }

protected:
    // The polygon's maxIndex + 1 records of recordSize bytes start zeroed.
    // They live at place, a block the polygon does not own and that outlives
    // it (a buffer's record block, so that building the buffer need not copy
    // them), or, with no place, in a block of the polygon's own. Either way
    // they stay where they are for the polygon's life.
    dxPoligono(int32_t flags, int32_t maxIndex, std::size_t recordSize, void* place);

    template <class Record>
    Record* Records() const {
        return static_cast<Record*>(records);
    }

    // The records, about to be changed: shared ones are first copied to a
    // block of the polygon's own.
    template <class Record>
    Record* WritableRecords() {
        if (recordsShared) {
            TakeOwnRecords(sizeof(Record));
        }
        return Records<Record>();
    }

    // Writes the position into records[vertexCount] and counts it, or fails
    // when all maxIndex + 1 records have a position.
    template <class Record>
    HRESULT StorePosition(float x, float y, float z) {
        if (vertexCount > maxIndex) {
            return E_FAIL;
        }
        Record& record = WritableRecords<Record>()[vertexCount];
        record.x = x;
        record.y = y;
        record.z = z;
        ++vertexCount;
        return D3D_OK;
    }

    // Stores the page and one (u, v) pair per record, whatever the positions;
    // a null page stores nothing and fails.
    template <int Count, class Record>
    static HRESULT StoreTextureCoords(IDirect3DTexture8*& storedPage, Record* records, IDirect3DTexture8* page,
                                      const float (&uv)[Count][2]) {
        if (page == nullptr) {
            return E_FAIL;
        }
        storedPage = page;
        for (int i = 0; i < Count; ++i) {
            records[i].u = uv[i][0];
            records[i].v = uv[i][1];
        }
        return D3D_OK;
    }

private:
    void TakeOwnRecords(std::size_t recordSize);

    int32_t flags;
    int32_t vertexCount = 0;
    int32_t maxIndex;
    bool ownsRecords;
    bool recordsShared = false;
    void* records;
};

// Selects the textured records in the constructors of the coloured classes;
// a textured polygon carries no unused coloured records.
struct TexturedRecordsTag {};

class dxTriangulo : public dxPoligono {
public:
    explicit dxTriangulo(int32_t flags) : dxPoligono(flags, 2, sizeof(ColouredVertex), nullptr) {}

    void* GetVertexData() override { return Records<ColouredVertex>(); }
    HRESULT AddVertex(float x, float y, float z) override { return StorePosition<ColouredVertex>(x, y, z); }
    PolygonKind GetKind() const override { return PolygonKind::Triangle; }

protected:
    dxTriangulo(int32_t flags, TexturedRecordsTag, TexturedVertex* place)
        : dxPoligono(flags, 2, sizeof(TexturedVertex), place) {}
};

class dxCuadrado : public dxPoligono {
public:
    explicit dxCuadrado(int32_t flags) : dxPoligono(flags, 3, sizeof(ColouredVertex), nullptr) {}

    void* GetVertexData() override { return Records<ColouredVertex>(); }
    HRESULT AddVertex(float x, float y, float z) override { return StorePosition<ColouredVertex>(x, y, z); }
    PolygonKind GetKind() const override { return PolygonKind::Quad; }

protected:
    dxCuadrado(int32_t flags, TexturedRecordsTag, TexturedVertex* place)
        : dxPoligono(flags, 3, sizeof(TexturedVertex), place) {}
};

// A texture page is shared by many polygons and owned by the page set: the
// polygon keeps a plain pointer and takes no reference.
class dxTrianguloTex final : public dxTriangulo {
public:
    explicit dxTrianguloTex(int32_t flags) : dxTriangulo(flags, TexturedRecordsTag{}, nullptr) {}
    // Records placed at place (3 of them, see dxPoligono's constructor).
    dxTrianguloTex(int32_t flags, TexturedVertex* place) : dxTriangulo(flags, TexturedRecordsTag{}, place) {}

    void* GetVertexData() override { return TexturedRecords(); }
    HRESULT AddVertex(float x, float y, float z) override { return StorePosition<TexturedVertex>(x, y, z); }
    PolygonKind GetKind() const override { return PolygonKind::TexturedTriangle; }

    // One (u, v) pair per record in record order; E_FAIL for a null page.
    HRESULT SetTextureCoords(IDirect3DTexture8* page, float u0, float v0, float u1, float v1, float u2, float v2) {
        const float uv[3][2] = {{u0, v0}, {u1, v1}, {u2, v2}};
        return StoreTextureCoords(texturePage, WritableRecords<TexturedVertex>(), page, uv);
    }
    IDirect3DTexture8* GetTexture() const { return texturePage; }

private:
    TexturedVertex* TexturedRecords() const { return Records<TexturedVertex>(); }

    IDirect3DTexture8* texturePage = nullptr;
};

class dxCuadradoTex final : public dxCuadrado {
public:
    explicit dxCuadradoTex(int32_t flags) : dxCuadrado(flags, TexturedRecordsTag{}, nullptr) {}
    // Records placed at place (4 of them, see dxPoligono's constructor).
    dxCuadradoTex(int32_t flags, TexturedVertex* place) : dxCuadrado(flags, TexturedRecordsTag{}, place) {}

    void* GetVertexData() override { return TexturedRecords(); }
    HRESULT AddVertex(float x, float y, float z) override { return StorePosition<TexturedVertex>(x, y, z); }
    PolygonKind GetKind() const override { return PolygonKind::TexturedQuad; }

    // One (u, v) pair per record in record order; E_FAIL for a null page.
    HRESULT SetTextureCoords(IDirect3DTexture8* page, float u0, float v0, float u1, float v1, float u2, float v2,
                             float u3, float v3) {
        const float uv[4][2] = {{u0, v0}, {u1, v1}, {u2, v2}, {u3, v3}};
        return StoreTextureCoords(texturePage, WritableRecords<TexturedVertex>(), page, uv);
    }
    IDirect3DTexture8* GetTexture() const { return texturePage; }

private:
    TexturedVertex* TexturedRecords() const { return Records<TexturedVertex>(); }

    IDirect3DTexture8* texturePage = nullptr;
};
