/*
 * Puts vertices through a combined matrix into clip-space vertices for the rasteriser.
 * TransformVertices picks one template instance per layout, so the colour and texture steps are
 * decided at compile time rather than per vertex. Each vertex is copied into a local buffer of its
 * layout's size, its position is multiplied as a row vector, and its colour and coordinates are
 * copied where the layout has them.
 */
#include "platform/d3d8/VertexTransform.h"

#include <cstddef>
#include <cstring>

namespace softd3d {
namespace {

template <VertexLayout kLayout>
void Transform(const float (&m)[4][4], const uint8_t* source, uint32_t stride, uint32_t count, ClipVertex* out) {
    // Coloured vertices are 16 bytes, Textured 20 and Lit 24.
    constexpr bool kColour = kLayout != VertexLayout::Textured;
    constexpr bool kTexture = kLayout != VertexLayout::Coloured;
    constexpr std::size_t kSize = VertexBytes(kLayout);
    for (uint32_t i = 0; i < count; ++i, source += stride) {
        uint8_t in[kSize];
        std::memcpy(in, source, kSize);  // a fixed size: a few moves, not a call
        float position[3];
        std::memcpy(position, in, 12);
        const float x = position[0], y = position[1], z = position[2];
        ClipVertex& vertex = out[i];
        // The position is a row vector times the matrix, so row 3 adds the translation, for
        // example x' = x*m00 + y*m10 + z*m20 + m30. Colour defaults to white and u, v to 0.
        vertex = ClipVertex{x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
                            x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                            x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2],
                            x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3],
                            0.0f,
                            0.0f,
                            255.0f,
                            255.0f,
                            255.0f};
        if constexpr (kColour) {
            uint32_t colour;
            std::memcpy(&colour, in + 12, 4);
            // The alpha byte of the D3DCOLOR is dropped.
            vertex.red = static_cast<float>((colour >> 16) & 0xFFu);
            vertex.green = static_cast<float>((colour >> 8) & 0xFFu);
            vertex.blue = static_cast<float>(colour & 0xFFu);
        }
        if constexpr (kTexture) {
            // The coordinates are always the last 8 bytes: offset 16 for Lit and 12 for Textured.
            std::memcpy(&vertex.u, in + kSize - 8, 4);
            std::memcpy(&vertex.v, in + kSize - 4, 4);
        }
    }
}

}  // namespace

void TransformVertices(const VertexSource& source, uint32_t first, uint32_t count, ClipVertex* out) {
    // Widening to size_t before multiplying keeps first * stride from wrapping at 32 bits.
    const uint8_t* from = source.data + std::size_t{first} * source.stride;
    switch (source.layout) {
    case VertexLayout::Coloured:
        Transform<VertexLayout::Coloured>(source.matrix, from, source.stride, count, out);
        break;
    case VertexLayout::Textured:
        Transform<VertexLayout::Textured>(source.matrix, from, source.stride, count, out);
        break;
    case VertexLayout::Lit:
        Transform<VertexLayout::Lit>(source.matrix, from, source.stride, count, out);
        break;
    }
}

}  // namespace softd3d
