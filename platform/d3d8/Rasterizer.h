// The fixed-function pipeline's back end: clipping of triangles given in clip
// space, the viewport, culling by winding on screen, and filling (solid or
// edges only) into a colour and a 16-bit depth buffer, each pixel's colour
// being the texel, or the texel modulated by the diffuse colour; on one
// thread or on several (FrameRasteriser).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/d3d8/RasterTypes.h"
#include "platform/d3d8/VertexTransform.h"

namespace softd3d {

// Which build of the rasteriser draws: the one for every x86-64 processor,
// or the one for processors with AVX2. Both draw exactly the same pixels.
enum class RasterKernel { Baseline, Avx2 };

// Whether this processor can run the kernel.
bool RasterKernelAvailable(RasterKernel kernel);
// The fastest kernel this processor runs.
RasterKernel BestRasterKernel();

// Draws one triangle whose corners are given in the order of the primitive.
// Pixel centres lie at half-integer screen positions; a pixel whose centre is
// on a shared edge belongs to exactly one of the two triangles (top-left
// rule). Nothing is written outside the target, whatever the coordinates.
// A kernel this processor cannot run draws with the baseline one.
void DrawTriangle(const FrameTarget& target, const DrawState& state, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c, RasterKernel kernel = BestRasterKernel());

class FrameKernel;

// The rasteriser of a device's frame, on one thread or more. On one thread
// each triangle is drawn when it is given. On more, the triangles and
// clears are recorded (where their vertices are, not the vertices) and
// drawn by all the threads: first the triangles are set up (their vertices
// transformed, then clipped, projected, culled), run by run, the helpers
// starting on each run as soon as it is recorded; then, at Finish, the
// pixels are drawn band of rows by band of rows, each band by one thread in
// the order the triangles and clears were given: every pixel comes out as
// on one thread. A frame of many triangles is drawn in parts on the way, so
// the record stays bounded.
//
// The target's buffers must outlive the rasteriser. Textures referred to by
// a state, and the vertices of a source, must stay unchanged until Finish
// (or until the rasteriser is destroyed).
// Used by one thread at a time.
class FrameRasteriser {
public:
    // A kernel this processor cannot run draws with the baseline one.
    FrameRasteriser(const FrameTarget& target, int threads, RasterKernel kernel = BestRasterKernel());
    ~FrameRasteriser();
    FrameRasteriser(const FrameRasteriser&) = delete;
    FrameRasteriser& operator=(const FrameRasteriser&) = delete;

    int Threads() const;

    // The state of the triangles that follow.
    void SetState(const DrawState& state);
    // Triangles made of the source's vertices as the topology says: count
    // triangles from 3 x count vertices (a list) or count + 2 (a strip).
    void Triangles(const VertexSource& source, uint32_t count, Topology topology);
    // Fills columns [left, right) of rows [top, bottom) (kept within the
    // target) with the colour, the depth or both.
    void Clear(int left, int top, int right, int bottom, std::optional<uint32_t> colour, std::optional<uint16_t> depth);
    // Whether pixels given are still to be drawn.
    bool Pending() const;
    // Draws every pixel given so far. Then drawn, when given, is called for
    // every row of the target once: on several threads, band by band as
    // each is drawn (calls for different rows at the same time), or on one
    // for all the rows at once.
    void Finish(const RowsDrawn& drawn = {});

private:
    std::unique_ptr<FrameKernel> frame;
};

}  // namespace softd3d
