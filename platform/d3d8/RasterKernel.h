// The two builds of the rasteriser's work behind FrameRasteriser and
// DrawTriangle: one for every x86-64 processor (baseline) and one for those
// with AVX2 (avx2), both from RasterKernel.cpp. They draw the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/d3d8/RasterTypes.h"
#include "platform/d3d8/VertexTransform.h"

namespace softd3d {

// What FrameRasteriser does, as its public methods say.
class FrameKernel {
public:
    virtual ~FrameKernel() = default;
    virtual int Threads() const = 0;
    virtual void SetState(const DrawState& state) = 0;
    virtual void Triangles(const VertexSource& source, uint32_t count, Topology topology) = 0;
    virtual void Clear(int left, int top, int right, int bottom, std::optional<uint32_t> colour,
                       std::optional<uint16_t> depth) = 0;
    virtual bool Pending() const = 0;
    virtual void Finish(const RowsDrawn& drawn) = 0;
};

namespace baseline {
std::unique_ptr<FrameKernel> MakeFrameKernel(const FrameTarget& target, int threads);
void DrawTriangle(const FrameTarget& target, const DrawState& state, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c);
}  // namespace baseline

namespace avx2 {
std::unique_ptr<FrameKernel> MakeFrameKernel(const FrameTarget& target, int threads);
void DrawTriangle(const FrameTarget& target, const DrawState& state, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c);
}  // namespace avx2

}  // namespace softd3d
