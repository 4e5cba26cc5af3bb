// Packs texture rectangles into one picture: each rectangle is copied with
// a gutter of repeated edge texels around it, so that filtering and mip
// levels near its border sample its own colours and not a neighbour's.
#pragma once

#include <cstdint>
#include <vector>

#include "export/ExportMesh.h"

// Texels minX..maxX and minY..maxY (inclusive) of one page.
struct PageRect {
    uint32_t page = 0;
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    int Width() const { return maxX - minX + 1; }
    int Height() const { return maxY - minY + 1; }
    bool operator==(const PageRect&) const = default;
};

struct AtlasLayout {
    int width = 0;
    int height = 0;
    // Where texel (minX, minY) of each rectangle lands, in rectangle order.
    std::vector<int> x;
    std::vector<int> y;
};

// Places the rectangles on shelves in the smallest picture whose sides are
// powers of two of at most maxSide. Cells (rectangle plus gutter on each
// side) start on multiples of 4 texels. Throws ExportError when they do
// not fit.
AtlasLayout PackAtlas(const std::vector<PageRect>& rects, int gutter, int maxSide);

// Fills the atlas picture: each rectangle's texels from its page picture
// (rectPages[i] for rects[i]), its gutter and the rest of its cell by
// repeating the nearest edge texel. Texels outside every cell are zero.
RgbaImage ComposeAtlas(const AtlasLayout& layout, const std::vector<PageRect>& rects,
                       const std::vector<const RgbaImage*>& rectPages, int gutter);
