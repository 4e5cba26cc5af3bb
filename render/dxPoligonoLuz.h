// Lit polygons: textured triangles and quads whose vertices also carry a
// diffuse colour, the light the texels are modulated by. Like the other
// polygons they hold their records inline in the Direct3D layout, ready for
// a lit buffer (dxBufferLuz) to copy.
#pragma once

#include <cstddef>

#include "render/dxPoligono.h"

// Position, diffuse colour and one texture coordinate pair
// (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1).
struct LitVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

static_assert(sizeof(LitVertex) == 24);
static_assert(offsetof(LitVertex, x) == 0 && offsetof(LitVertex, y) == 4 && offsetof(LitVertex, z) == 8 &&
              offsetof(LitVertex, colour) == 12 && offsetof(LitVertex, u) == 16 && offsetof(LitVertex, v) == 20);

// The shared part of the two lit classes: Count records, a texture page
// (not owned, no reference taken) and the calls that fill the records.
// Positions, texture coordinates and colours are separate fields of the
// same records, so they may be set in any order.
template <int Count, PolygonKind Kind>
class dxPoligonoLuz : public dxPoligono {
public:
    explicit dxPoligonoLuz(int32_t flags) : dxPoligono(flags, Count - 1, sizeof(LitVertex), nullptr) {}

    void* GetVertexData() override { return Records<LitVertex>(); }
    HRESULT AddVertex(float x, float y, float z) override { return StorePosition<LitVertex>(x, y, z); }
    PolygonKind GetKind() const override { return Kind; }

    IDirect3DTexture8* GetTexture() const { return texturePage; }

    // One colour per record, in record order.
    void SetColours(const D3DCOLOR (&colours)[Count]) {
        LitVertex* records = WritableRecords<LitVertex>();
        for (int i = 0; i < Count; ++i) {
            records[i].colour = colours[i];
        }
    }

protected:
    HRESULT StoreCoords(IDirect3DTexture8* page, const float (&uv)[Count][2]) {
        return StoreTextureCoords(texturePage, WritableRecords<LitVertex>(), page, uv);
    }

private:
    IDirect3DTexture8* texturePage = nullptr;
};

class dxTrianguloLuz final : public dxPoligonoLuz<3, PolygonKind::LitTriangle> {
public:
    using dxPoligonoLuz::dxPoligonoLuz;

    // One (u, v) pair per record in record order; E_FAIL for a null page.
    HRESULT SetTextureCoords(IDirect3DTexture8* page, float u0, float v0, float u1, float v1, float u2, float v2) {
        return StoreCoords(page, {{u0, v0}, {u1, v1}, {u2, v2}});
    }
};

// As the other quads, drawn as a strip: a quad whose outline runs through
// corners 0, 1, 2, 3 is given its corners as 0, 1, 3, 2.
class dxCuadradoLuz final : public dxPoligonoLuz<4, PolygonKind::LitQuad> {
public:
    using dxPoligonoLuz::dxPoligonoLuz;

    // One (u, v) pair per record in record order; E_FAIL for a null page.
    HRESULT SetTextureCoords(IDirect3DTexture8* page, float u0, float v0, float u1, float v1, float u2, float v2,
                             float u3, float v3) {
        return StoreCoords(page, {{u0, v0}, {u1, v1}, {u2, v2}, {u3, v3}});
    }
};
