/*
 * Picks at run time between the baseline and AVX2 builds of the rasteriser and hands the work to
 * the one picked. DrawTriangle chooses on every call, while FrameRasteriser chooses once when
 * built and then passes each public call straight to the FrameKernel it holds. A request for AVX2
 * on a processor without it falls back to the baseline build.
 */
#include "platform/d3d8/Rasterizer.h"

#include "platform/d3d8/RasterKernel.h"

namespace softd3d {

bool RasterKernelAvailable(RasterKernel kernel) {
    // Baseline needs no check; Avx2 is available only when the processor reports AVX2.
    return kernel == RasterKernel::Baseline || __builtin_cpu_supports("avx2");
}

RasterKernel BestRasterKernel() {
    return RasterKernelAvailable(RasterKernel::Avx2) ? RasterKernel::Avx2 : RasterKernel::Baseline;
}

void DrawTriangle(const FrameTarget& target, const DrawState& state, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c, RasterKernel kernel) {
    // The second check turns an Avx2 request on a processor without AVX2 into a baseline draw
    // instead of running instructions it lacks.
    if (kernel == RasterKernel::Avx2 && RasterKernelAvailable(kernel)) {
        avx2::DrawTriangle(target, state, a, b, c);
    } else {
        baseline::DrawTriangle(target, state, a, b, c);
    }
}

// The kernel is chosen once here and stays for the rasteriser's whole life.
FrameRasteriser::FrameRasteriser(const FrameTarget& target, int threads, RasterKernel kernel)
    : frame(kernel == RasterKernel::Avx2 && RasterKernelAvailable(kernel) ? avx2::MakeFrameKernel(target, threads)
                                                                          : baseline::MakeFrameKernel(target, threads)) {}

FrameRasteriser::~FrameRasteriser() = default;

int FrameRasteriser::Threads() const { return frame->Threads(); }

void FrameRasteriser::SetState(const DrawState& state) { frame->SetState(state); }

void FrameRasteriser::Triangles(const VertexSource& source, uint32_t count, Topology topology) {
    frame->Triangles(source, count, topology);
}

void FrameRasteriser::Clear(int left, int top, int right, int bottom, std::optional<uint32_t> colour,
                            std::optional<uint16_t> depth) {
    frame->Clear(left, top, right, bottom, colour, depth);
}

bool FrameRasteriser::Pending() const { return frame->Pending(); }

void FrameRasteriser::Finish(const RowsDrawn& drawn) { frame->Finish(drawn); }

}  // namespace softd3d
