// What the rasteriser draws and with what: vertices in clip space, the
// buffers drawn into, and the state of a draw. Shared by the rasteriser's
// interface (Rasterizer.h) and its work (RasterKernel.h).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/d3d8/SoftTexture.h"

namespace softd3d {

// One vertex after the world, view and projection transforms, with its
// texture coordinates and its diffuse colour (0 to 255 a channel), which
// counts only where the draw state modulates by it.
struct ClipVertex {
    float x, y, z, w;
    float u, v;
    float red, green, blue;
};

// The buffers drawn into: height rows of width pixels, each row starting
// pitch pixels after the one above it (in both buffers). Nothing outside
// those rows and columns is touched.
struct FrameTarget {
    uint32_t* colour = nullptr;
    uint16_t* depth = nullptr;  // null: no depth buffer, no depth test
    int width = 0;
    int height = 0;
    int pitch = 0;  // at least width
};

enum class FillMode { Solid, Wireframe };
// Which winding on screen is dropped; the names are Direct3D's cull modes.
enum class CullMode { None, Clockwise, CounterClockwise };

// Keeps a pixel when its alpha compares with the reference as the function
// (a D3DCMPFUNC) says. The alpha is the texel's when textureAlpha is set and
// the texture has alpha; otherwise it is full (255).
struct AlphaTest {
    bool enabled = false;
    uint32_t function = 8;  // D3DCMP_ALWAYS
    uint32_t reference = 0;
    bool textureAlpha = false;
};

// What stage 0 makes of the texel t and the diffuse colour d, channel by
// channel in 0..255: the texel itself, t x d / 255 (D3DTOP_MODULATE), or
// 2 x t x d / 255 (D3DTOP_MODULATE2X), rounded to the nearest and clamped to
// 255. Only the colour channels are combined; alpha is the texel's.
enum class ColourCombine { Texel, Modulate, Modulate2x };

struct DrawState {
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::CounterClockwise;
    // Level 0 of the texture of stage 0; no texels: the texel is white.
    TextureView texture;
    AlphaTest alphaTest;
    ColourCombine combine = ColourCombine::Texel;
};

// Called for rows [firstRow, endRow) of the target once they are drawn.
using RowsDrawn = std::function<void(int firstRow, int endRow)>;

// How a run of vertices makes triangles: three by three, or each vertex
// with the two before it (the odd triangles of a strip turned round, so
// that the strip faces one way).
enum class Topology { List, Strip };

}  // namespace softd3d
