// A draw's vertices as the vertex stream holds them, and their transform
// into clip space. The rasteriser puts them through the matrix when it sets
// their triangles up: on several threads that is done by the threads that
// share the frame, not by the one that draws.
#pragma once

#include <cstdint>

#include "platform/d3d8/RasterTypes.h"

namespace softd3d {

// Which fields follow each vertex's position (3 floats): a colour
// (D3DCOLOR), texture coordinates (2 floats), or both in that order.
enum class VertexLayout { Coloured, Textured, Lit };

// Bytes of one vertex of the layout.
constexpr uint32_t VertexBytes(VertexLayout layout) {
    return 12 + (layout != VertexLayout::Textured ? 4 : 0) + (layout != VertexLayout::Coloured ? 8 : 0);
}

// Vertices from data on, stride bytes apart (at least their size), to be
// put through matrix (as row vectors: the world, view and projection
// matrices multiplied). The bytes must stay as they are until drawn.
struct VertexSource {
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    VertexLayout layout = VertexLayout::Lit;
    float matrix[4][4] = {};
};

// Vertices first up to first + count of the source into out: the position
// through the matrix, the colour as 0 to 255 a channel (white without one),
// the texture coordinates (0 without them).
void TransformVertices(const VertexSource& source, uint32_t first, uint32_t count, ClipVertex* out);

}  // namespace softd3d
