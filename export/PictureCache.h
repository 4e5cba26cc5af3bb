// Pictures shared by the meshes of one export run over one level: each
// texture page converted once, and each distinct picture (a page, or an
// atlas of the same rectangles in the same layout) encoded as PNG once.
// Safe to use from several threads at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/ExportMesh.h"

using PngBytes = std::shared_ptr<const std::vector<uint8_t>>;

class PictureCache {
public:
    // PNG bytes are kept up to pngBudget bytes in all; pictures encoded
    // after that are not kept (the first ones stay).
    static constexpr std::size_t kDefaultPngBudget = std::size_t{256} << 20;

    explicit PictureCache(const trLevel& level, std::size_t pngBudget = kDefaultPngBudget);

    // The texture page as a picture, converted on its first use; null when
    // the level holds no such page.
    std::shared_ptr<const RgbaImage> Page(uint32_t page);

    // The PNG bytes kept under key, or null.
    PngBytes FindPng(const std::string& key) const;
    // Keeps the bytes under key if the budget allows (the first bytes kept
    // under a key stay); returns the bytes to use.
    PngBytes KeepPng(const std::string& key, std::vector<uint8_t> bytes);

private:
    const trLevel& level_;
    const std::size_t pngBudget_;
    mutable std::mutex mutex_;
    std::map<uint32_t, std::shared_ptr<const RgbaImage>> pages_;
    std::unordered_map<std::string, PngBytes> pngs_;
    std::size_t pngBytes_ = 0;
};
