/*
 * Caches converted texture pages and encoded PNG bytes behind one mutex, so threads exporting from
 * one level share the work. Pages are keyed by number and PNG bytes by a string key.
 */
#include "export/PictureCache.h"

PictureCache::PictureCache(const trLevel& level, std::size_t pngBudget) : level_(level), pngBudget_(pngBudget) {}

std::shared_ptr<const RgbaImage> PictureCache::Page(uint32_t page) {
    {
        std::lock_guard lock(mutex_);
        const auto found = pages_.find(page);
        if (found != pages_.end()) {
            return found->second;
        }
    }
    // Converted outside the lock; when two threads race, the first stored wins.
    auto picture = std::make_shared<RgbaImage>();
    std::shared_ptr<const RgbaImage> converted;
    if (ReadPagePicture(level_, page, *picture)) {
        converted = std::move(picture);
    }
    std::lock_guard lock(mutex_);
    // try_emplace keeps whichever result was stored first. A page that failed to read is stored as
    // null, so it is not read again.
    return pages_.try_emplace(page, std::move(converted)).first->second;
}

PngBytes PictureCache::FindPng(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = pngs_.find(key);
    return found != pngs_.end() ? found->second : nullptr;
}

PngBytes PictureCache::KeepPng(const std::string& key, std::vector<uint8_t> bytes) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    std::lock_guard lock(mutex_);
    const auto found = pngs_.find(key);
    if (found != pngs_.end()) {
        return found->second;
    }
    // pngBytes_ never exceeds pngBudget_, so this subtraction cannot wrap. With a budget of 100
    // and 90 kept, 20 new bytes are returned to the caller but not kept.
    if (shared->size() <= pngBudget_ - pngBytes_) {
        pngBytes_ += shared->size();
        pngs_.emplace(key, shared);
    }
    return shared;
}
