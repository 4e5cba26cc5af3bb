// Packs texture rectangles into one picture: each rectangle is copied with
// a gutter of repeated edge texels around it, so that filtering and mip
// levels near its border sample its own colours and not a neighbour's.
#pragma once

#include <cstdint>
#include <vector>

#include "export/Pictures.h"

// The atlas is at most this many texels on a side.
constexpr int kMaxAtlasSide = 4096;
// Texels of repeated edge around each rectangle of the atlas.
constexpr int kAtlasGutter = 2;

// The part of the atlas that belongs to one rectangle: the rectangle, its
// gutter, and edge texels repeated up to the cell's sides.
struct AtlasCell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const AtlasCell&) const = default;
};

struct AtlasLayout {
    int width = 0;
    int height = 0;
    // Where texel (minX, minY) of each rectangle lands, in rectangle order.
    std::vector<int> x;
    std::vector<int> y;
    // Each rectangle's cell, in rectangle order.
    std::vector<AtlasCell> cells;
    bool operator==(const AtlasLayout&) const = default;
};

// Places the rectangles in the smallest picture whose sides are powers of
// two of at most maxSide. Each cell is the rectangle plus gutter on every
// side, rounded up to a power of two in each dimension, and starts on a
// multiple of its own width and height. A mip level's texel therefore
// averages texels of one cell only, at every level whose texels are no
// larger than the cell; at the next level one texel covers the cell.
// Throws ExportError when the cells do not fit.
AtlasLayout PackAtlas(const std::vector<PageRect>& rects, int gutter, int maxSide);

// Fills the atlas picture: each rectangle's texels from its page picture
// (rectPages[i] for rects[i]), its gutter and the rest of its cell by
// repeating the nearest edge texel. Texels outside every cell are zero.
RgbaImage ComposeAtlas(const AtlasLayout& layout, const std::vector<PageRect>& rects,
                       const std::vector<const RgbaImage*>& rectPages);
