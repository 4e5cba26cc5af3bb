// The pictures an export shows: the level's texture pages as RGBA pictures,
// the page rectangles that faces use, a key that says what a picture shows,
// and one cache per export run that converts each page once and keeps each
// picture's PNG bytes once, keyed by what the picture shows.
//
// Damaged input: a page the level does not hold whole is missing (null);
// the tiles are never read past their end. Ownership: the cache refers to
// the level, which must outlive it and stay unchanged; pictures and PNG
// bytes are shared and never change once made. Threads: a cache may be used
// from several threads at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "export/Png.h"
#include "level/TexturePages.h"

struct trLevel;

// Texels minX..maxX and minY..maxY (inclusive) of one page.
struct PageRect {
    uint32_t page = 0;
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    int Width() const { return maxX - minX + 1; }
    int Height() const { return maxY - minY + 1; }
    auto operator<=>(const PageRect&) const = default;
};

// What a picture shows, in texels of the level's pages: one whole page, or
// an atlas of rectangles in the order they are packed. The packing depends
// on nothing else, so equal keys are equal pictures and no pixels need to
// be compared.
struct PictureKey {
    bool atlas = false;
    std::vector<PageRect> rects;
    auto operator<=>(const PictureKey&) const = default;
};

PictureKey PageKey(uint32_t page);
PictureKey AtlasKey(std::vector<PageRect> rects);

using SharedPicture = std::shared_ptr<const RgbaImage>;
using PngBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A picture as an export names and writes it.
struct ExportImage {
    std::string name;       // "page 3" or "atlas"; also the file name suffix
    PictureKey key;         // what it shows
    SharedPicture picture;  // null when png is given
    PngBytes png;           // the PNG bytes, when a cache already held them
};

// The texture page with that number as an RGBA picture of 256 x 256, from
// the level's 32-bit tiles; false when the level holds no such whole tile.
bool ReadPagePicture(const trLevel& level, uint32_t page, RgbaImage& picture);

class Pictures {
public:
    // PNG bytes are kept up to pngBudget bytes in all; pictures encoded
    // after that are not kept (the first ones stay).
    static constexpr std::size_t kDefaultPngBudget = std::size_t{256} << 20;

    explicit Pictures(const trLevel& level, std::size_t pngBudget = kDefaultPngBudget);

    // The texture page as a picture, converted on its first use; null when
    // the level holds no such page.
    SharedPicture Page(uint32_t page);

    // The image called name that shows key: as the PNG bytes kept under
    // key when there are some, otherwise as the picture compose makes.
    ExportImage Image(std::string name, PictureKey key, const std::function<SharedPicture()>& compose) const;

    // The image's PNG bytes: those it carries, those kept under its key, or
    // its picture encoded now (and kept while the budget allows).
    PngBytes Png(const ExportImage& image);

    // The PNG bytes kept under key, or null.
    PngBytes Find(const PictureKey& key) const;
    // Keeps the bytes under key if the budget allows (the first bytes kept
    // under a key stay); returns the bytes to use.
    PngBytes Keep(const PictureKey& key, std::vector<uint8_t> bytes);

private:
    const trLevel& level_;
    const std::size_t pngBudget_;
    mutable std::mutex mutex_;
    std::map<uint32_t, SharedPicture> pages_;
    std::map<PictureKey, PngBytes> pngs_;
    std::size_t pngBytes_ = 0;
};
