#include "export/Atlas.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace {

int PowerOfTwoAtLeast(int value) {
    int side = 1;
    while (side < value) {
        side *= 2;
    }
    return side;
}

// A free block of the picture: power-of-two sides, placed on a multiple of
// its own width and height, so that halving it keeps both halves aligned.
struct Block {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Cuts the block in two halves along one side; keeps the first, returns the
// second.
Block Halve(Block& block, bool acrossWidth) {
    Block second = block;
    if (acrossWidth) {
        block.width /= 2;
        second.width = block.width;
        second.x += block.width;
    } else {
        block.height /= 2;
        second.height = block.height;
        second.y += block.height;
    }
    return second;
}

// Two-dimensional buddy allocation: each cell takes the smallest free block
// it fits in, halved until it fits exactly; the halves cut off stay free.
// Cells go largest first. False when one finds no block.
bool PlaceCells(std::vector<AtlasCell>& cells, const std::vector<std::size_t>& order, int width, int height) {
    std::vector<Block> free{{0, 0, width, height}};
    for (std::size_t index : order) {
        AtlasCell& cell = cells[index];
        auto best = free.end();
        for (auto block = free.begin(); block != free.end(); ++block) {
            const bool fits = block->width >= cell.width && block->height >= cell.height;
            if (fits && (best == free.end() || block->width * block->height < best->width * best->height)) {
                best = block;
            }
        }
        if (best == free.end()) {
            return false;
        }
        Block block = *best;
        free.erase(best);
        while (block.width > cell.width || block.height > cell.height) {
            // The longer side (relative to the cell) is cut first, so that
            // the free halves stay close to square.
            const bool acrossWidth = block.height == cell.height ||
                                     (block.width > cell.width && block.width / cell.width >= block.height / cell.height);
            free.push_back(Halve(block, acrossWidth));
        }
        cell.x = block.x;
        cell.y = block.y;
    }
    return true;
}

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Power-of-two pictures that could hold the cells, smallest first (the
// squarer one first among equal areas, then the wider one).
std::vector<PictureSize> CandidateSizes(int widest, int tallest, long long area, int maxSide) {
    std::vector<PictureSize> sizes;
    for (int width = widest; width <= maxSide; width *= 2) {
        for (int height = tallest; height <= maxSide; height *= 2) {
            if (static_cast<long long>(width) * height >= area) {
                sizes.push_back({width, height});
            }
        }
    }
    std::sort(sizes.begin(), sizes.end(), [](const PictureSize& a, const PictureSize& b) {
        const long long areaA = static_cast<long long>(a.width) * a.height;
        const long long areaB = static_cast<long long>(b.width) * b.height;
        if (areaA != areaB) {
            return areaA < areaB;
        }
        const int longA = std::max(a.width, a.height);
        const int longB = std::max(b.width, b.height);
        return longA != longB ? longA < longB : a.width > b.width;
    });
    return sizes;
}

// Copies one row of a rectangle into its cell's row, repeating the edge
// texels on both sides.
void FillCellRow(uint8_t* target, const uint8_t* sourceRow, const PageRect& rect, int left, int cellWidth) {
    const int right = cellWidth - left - rect.Width();
    const uint8_t* first = sourceRow + static_cast<std::size_t>(rect.minX) * 4;
    const uint8_t* last = sourceRow + static_cast<std::size_t>(rect.maxX) * 4;
    for (int column = 0; column < left; ++column) {
        std::memcpy(target + static_cast<std::size_t>(column) * 4, first, 4);
    }
    std::memcpy(target + static_cast<std::size_t>(left) * 4, first, static_cast<std::size_t>(rect.Width()) * 4);
    uint8_t* after = target + static_cast<std::size_t>(left + rect.Width()) * 4;
    for (int column = 0; column < right; ++column) {
        std::memcpy(after + static_cast<std::size_t>(column) * 4, last, 4);
    }
}

}  // namespace

AtlasLayout PackAtlas(const std::vector<PageRect>& rects, int gutter, int maxSide) {
    AtlasLayout layout;
    layout.cells.resize(rects.size());
    int widest = 1;
    int tallest = 1;
    long long area = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        AtlasCell& cell = layout.cells[i];
        cell.width = PowerOfTwoAtLeast(rects[i].Width() + 2 * gutter);
        cell.height = PowerOfTwoAtLeast(rects[i].Height() + 2 * gutter);
        widest = std::max(widest, cell.width);
        tallest = std::max(tallest, cell.height);
        area += static_cast<long long>(cell.width) * cell.height;
    }
    std::vector<std::size_t> order(rects.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::vector<AtlasCell>& cells = layout.cells;
    std::stable_sort(order.begin(), order.end(), [&cells](std::size_t a, std::size_t b) {
        const long long areaA = static_cast<long long>(cells[a].width) * cells[a].height;
        const long long areaB = static_cast<long long>(cells[b].width) * cells[b].height;
        return areaA != areaB ? areaA > areaB : std::max(cells[a].width, cells[a].height) > std::max(cells[b].width, cells[b].height);
    });
    for (const PictureSize& size : CandidateSizes(widest, tallest, area, maxSide)) {
        if (PlaceCells(layout.cells, order, size.width, size.height)) {
            layout.width = size.width;
            layout.height = size.height;
            for (const AtlasCell& cell : layout.cells) {
                layout.x.push_back(cell.x + gutter);
                layout.y.push_back(cell.y + gutter);
            }
            return layout;
        }
    }
    throw ExportError("the texture areas of the mesh do not fit in an atlas of " + std::to_string(maxSide) + " x " +
                      std::to_string(maxSide));
}

RgbaImage ComposeAtlas(const AtlasLayout& layout, const std::vector<PageRect>& rects,
                       const std::vector<const RgbaImage*>& rectPages) {
    RgbaImage atlas;
    atlas.width = layout.width;
    atlas.height = layout.height;
    atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * atlas.height * 4, 0);
    const std::size_t stride = static_cast<std::size_t>(atlas.width) * 4;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PageRect& rect = rects[i];
        const RgbaImage& page = *rectPages[i];
        const AtlasCell& cell = layout.cells[i];
        const int top = layout.y[i] - cell.y;
        uint8_t* cellStart = atlas.pixels.data() + static_cast<std::size_t>(cell.y) * stride + static_cast<std::size_t>(cell.x) * 4;
        const std::size_t rowBytes = static_cast<std::size_t>(cell.width) * 4;
        for (int row = 0; row < rect.Height(); ++row) {
            const uint8_t* sourceRow = page.pixels.data() + static_cast<std::size_t>(rect.minY + row) * page.width * 4;
            FillCellRow(cellStart + static_cast<std::size_t>(top + row) * stride, sourceRow, rect, layout.x[i] - cell.x,
                        cell.width);
        }
        // Rows above and below repeat the rectangle's first and last rows.
        const uint8_t* firstRow = cellStart + static_cast<std::size_t>(top) * stride;
        const uint8_t* lastRow = cellStart + static_cast<std::size_t>(top + rect.Height() - 1) * stride;
        for (int row = 0; row < cell.height; ++row) {
            if (row < top) {
                std::memcpy(cellStart + static_cast<std::size_t>(row) * stride, firstRow, rowBytes);
            } else if (row >= top + rect.Height()) {
                std::memcpy(cellStart + static_cast<std::size_t>(row) * stride, lastRow, rowBytes);
            }
        }
    }
    return atlas;
}
