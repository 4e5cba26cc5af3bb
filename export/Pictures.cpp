/*
 * Converts level texture pages to RGBA pictures and caches, per export run, both the converted
 * pages and each picture's PNG bytes under a PictureKey. Image looks for kept bytes first and
 * composes a picture only when there are none. Png later returns carried, kept or freshly encoded
 * bytes, keeping new ones within the byte budget. The shared maps sit behind one mutex, while
 * converting, composing and encoding run without it held.
 */
#include "export/Pictures.h"

#include <utility>

// A page key is one rectangle over the whole page, texels 0 to kPageSide - 1 on both axes. It is
// flagged as not an atlas, so it never equals an atlas of that same rectangle.
PictureKey PageKey(uint32_t page) { return {false, {PageRect{page, 0, 0, kPageSide - 1, kPageSide - 1}}}; }

PictureKey AtlasKey(std::vector<PageRect> rects) { return {true, std::move(rects)}; }

bool ReadPagePicture(const trLevel& level, uint32_t page, RgbaImage& picture) {
    // Page numbers past the 32-bit range are negative here, and missing.
    const uint8_t* tile = Tile32(level, static_cast<int32_t>(page));
    if (tile == nullptr) {
        return false;
    }
    picture.width = kPageSide;
    picture.height = kPageSide;
    picture.pixels.resize(kPageBytes32);
    // Tile pixels are little-endian A8R8G8B8: bytes blue, green, red, alpha.
    for (std::size_t i = 0; i < kPageBytes32; i += 4) {
        // Swaps bytes 0 and 2 of each pixel, turning the tile's byte order into red, green, blue,
        // alpha.
        picture.pixels[i] = tile[i + 2];
        picture.pixels[i + 1] = tile[i + 1];
        picture.pixels[i + 2] = tile[i];
        picture.pixels[i + 3] = tile[i + 3];
    }
    return true;
}

Pictures::Pictures(const trLevel& level, std::size_t pngBudget) : level_(level), pngBudget_(pngBudget) {}

SharedPicture Pictures::Page(uint32_t page) {
    {
        std::lock_guard lock(mutex_);
        const auto found = pages_.find(page);
        if (found != pages_.end()) {
            return found->second;
        }
    }
    // Converted outside the lock; when two threads race, the first stored wins.
    auto picture = std::make_shared<RgbaImage>();
    SharedPicture converted;
    if (ReadPagePicture(level_, page, *picture)) {
        converted = std::move(picture);
    }
    std::lock_guard lock(mutex_);
    // The first stored picture wins. A failed read is stored as null, so the page is not read
    // again.
    return pages_.try_emplace(page, std::move(converted)).first->second;
}

ExportImage Pictures::Image(std::string name, PictureKey key, const std::function<SharedPicture()>& compose) const {
    ExportImage image;
    image.name = std::move(name);
    image.png = Find(key);
    if (image.png == nullptr) {
        // compose runs only when no PNG bytes are kept, and without the lock held.
        image.picture = compose();
    }
    // key is moved only after Find has used it.
    image.key = std::move(key);
    return image;
}

PngBytes Pictures::Png(const ExportImage& image) {
    if (image.png != nullptr) {
        return image.png;
    }
    if (PngBytes kept = Find(image.key)) {
        return kept;
    }
    // Encoding needs the picture; with neither bytes nor a picture there is nothing to write.
    if (image.picture == nullptr) {
        throw ExportError("the picture " + image.name + " is missing");
    }
    return Keep(image.key, EncodePng(*image.picture));
}

PngBytes Pictures::Find(const PictureKey& key) const {
    std::lock_guard lock(mutex_);
    const auto found = pngs_.find(key);
    return found != pngs_.end() ? found->second : nullptr;
}

PngBytes Pictures::Keep(const PictureKey& key, std::vector<uint8_t> bytes) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    std::lock_guard lock(mutex_);
    const auto found = pngs_.find(key);
    if (found != pngs_.end()) {
        return found->second;
    }
    // Kept bytes never exceed the budget, so this subtraction cannot wrap.
    if (shared->size() <= pngBudget_ - pngBytes_) {
        pngBytes_ += shared->size();
        pngs_.emplace(key, shared);
    }
    return shared;
}
