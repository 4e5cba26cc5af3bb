#include "export/Atlas.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace {

constexpr int kCellAlignment = 4;

int AlignUp(int value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

int PowerOfTwoAtLeast(int value) {
    int side = 1;
    while (side < value) {
        side *= 2;
    }
    return side;
}

struct Cell {
    int width = 0;
    int height = 0;
};

// Shelves left to right, top to bottom, tallest cells first. Returns the
// height used, or -1 when a cell is wider than the picture.
int PlaceOnShelves(const std::vector<Cell>& cells, const std::vector<std::size_t>& order, int width,
                   std::vector<int>& x, std::vector<int>& y) {
    int shelfTop = 0;
    int shelfHeight = 0;
    int cursor = 0;
    for (std::size_t index : order) {
        const Cell& cell = cells[index];
        if (cell.width > width) {
            return -1;
        }
        if (cursor + cell.width > width) {
            shelfTop += shelfHeight;
            shelfHeight = 0;
            cursor = 0;
        }
        x[index] = cursor;
        y[index] = shelfTop;
        cursor += cell.width;
        shelfHeight = std::max(shelfHeight, cell.height);
    }
    return shelfTop + shelfHeight;
}

}  // namespace

AtlasLayout PackAtlas(const std::vector<PageRect>& rects, int gutter, int maxSide) {
    std::vector<Cell> cells(rects.size());
    int widest = 1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        cells[i] = {AlignUp(rects[i].Width() + 2 * gutter, kCellAlignment),
                    AlignUp(rects[i].Height() + 2 * gutter, kCellAlignment)};
        widest = std::max(widest, cells[i].width);
    }
    std::vector<std::size_t> order(rects.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&cells](std::size_t a, std::size_t b) {
        return cells[a].height != cells[b].height ? cells[a].height > cells[b].height : cells[a].width > cells[b].width;
    });

    // Every power-of-two width is tried; the smallest picture wins (the
    // squarer one on a tie).
    AtlasLayout best;
    std::vector<int> x(rects.size(), 0);
    std::vector<int> y(rects.size(), 0);
    for (int width = PowerOfTwoAtLeast(std::max(widest, kCellAlignment)); width <= maxSide; width *= 2) {
        const int used = PlaceOnShelves(cells, order, width, x, y);
        const int height = PowerOfTwoAtLeast(std::max(used, 1));
        if (used < 0 || height > maxSide) {
            continue;
        }
        const long long area = static_cast<long long>(width) * height;
        const long long bestArea = static_cast<long long>(best.width) * best.height;
        if (best.width == 0 || area < bestArea || (area == bestArea && std::max(width, height) < std::max(best.width, best.height))) {
            best.width = width;
            best.height = height;
            best.x = x;
            best.y = y;
        }
    }
    if (best.width == 0) {
        throw ExportError("the texture areas of the mesh do not fit in an atlas of " + std::to_string(maxSide) +
                          " x " + std::to_string(maxSide));
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        best.x[i] += gutter;
        best.y[i] += gutter;
    }
    return best;
}

RgbaImage ComposeAtlas(const AtlasLayout& layout, const std::vector<PageRect>& rects,
                       const std::vector<const RgbaImage*>& rectPages, int gutter) {
    RgbaImage atlas;
    atlas.width = layout.width;
    atlas.height = layout.height;
    atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * atlas.height * 4, 0);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PageRect& rect = rects[i];
        const RgbaImage& page = *rectPages[i];
        const int cellWidth = AlignUp(rect.Width() + 2 * gutter, kCellAlignment);
        const int cellHeight = AlignUp(rect.Height() + 2 * gutter, kCellAlignment);
        const int cellX = layout.x[i] - gutter;
        const int cellY = layout.y[i] - gutter;
        for (int row = 0; row < cellHeight; ++row) {
            const int sourceY = std::clamp(rect.minY + row - gutter, rect.minY, rect.maxY);
            const uint8_t* sourceRow = page.pixels.data() + static_cast<std::size_t>(sourceY) * page.width * 4;
            uint8_t* target = atlas.pixels.data() + (static_cast<std::size_t>(cellY + row) * atlas.width + cellX) * 4;
            for (int column = 0; column < cellWidth; ++column) {
                const int sourceX = std::clamp(rect.minX + column - gutter, rect.minX, rect.maxX);
                std::memcpy(target + static_cast<std::size_t>(column) * 4, sourceRow + static_cast<std::size_t>(sourceX) * 4, 4);
            }
        }
    }
    return atlas;
}
