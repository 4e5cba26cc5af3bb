// How a mesh face finds its texture: the object texture it names, the page
// number that object texture gives a quad or a triangle, and the checks that
// keep a damaged face from reading outside an array. Shared by the polygon
// buffers the viewer draws and by the exporters, so both take the same
// corners and pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"

// Bits of the object texture's tile that name the page: all 16 for a quad,
// the low 15 for a triangle.
constexpr uint16_t kQuadPageMask = 0xFFFF;
constexpr uint16_t kTrianglePageMask = 0x7FFF;

// The object texture a face names (all 16 bits of its texture field), or
// null when the level has no such entry.
inline const trObjectTexture* FindObjectTexture(uint16_t texture, const trLevel& level) {
    if (texture >= level.numObjectTextures || texture >= level.objectTextures.size()) {
        return nullptr;
    }
    return &level.objectTextures[texture];
}

// True when every corner of the face names a vertex of the mesh.
template <std::size_t Corners>
bool IndicesInRange(const uint16_t (&indices)[Corners], const trMesh& mesh) {
    for (uint16_t index : indices) {
        if (index >= mesh.vertices.size()) {
            return false;
        }
    }
    return true;
}

// Object textures of this attribute are cut-outs: their texels of alpha 0
// are holes (drawn with the alpha test, exported as a masked material).
constexpr uint16_t kAlphaTestedAttribute = 1;

inline bool IsAlphaTested(const trObjectTexture& texture) {
    return texture.attribute == kAlphaTestedAttribute;
}

// The page a face draws with, of the depth the page set was made in; null
// when there is no page set or no such page (the face is then drawn
// without a texture).
inline IDirect3DTexture8* FindPage(const trTextura* textures, uint16_t page) {
    if (textures == nullptr) {
        return nullptr;
    }
    return textures->Is32Bit() ? textures->GetPage32(page) : textures->GetPage16(page);
}
