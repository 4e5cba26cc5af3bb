/*
 * Manages a polygon's block of vertex records. The block is either allocated zeroed and owned, or
 * placed in a caller's block that is zeroed here but never freed. TakeOwnRecords copies the
 * current bytes into a fresh owned block, so later writes leave the shared bytes as they were.
 */
#include "render/dxPoligono.h"

#include <cstdlib>
#include <cstring>
#include <new>

dxPoligono::dxPoligono(int32_t flags, int32_t maxIndex, std::size_t recordSize, void* place)
    : flags(flags), maxIndex(maxIndex), ownsRecords(place == nullptr), records(place) {
    // For example, a textured triangle has maxIndex 2 and 20-byte records, giving 3 × 20 = 60
    // bytes.
    const std::size_t bytes = recordSize * static_cast<std::size_t>(maxIndex + 1);
    if (ownsRecords) {
        records = std::calloc(1, bytes);
        if (records == nullptr) {
            throw std::bad_alloc();
        }
    } else {
        std::memset(records, 0, bytes);
    }
}

dxPoligono::~dxPoligono() {
    if (ownsRecords) {
        std::free(records);
    }
}

void dxPoligono::TakeOwnRecords(std::size_t recordSize) {
    const std::size_t bytes = recordSize * static_cast<std::size_t>(maxIndex + 1);
    void* own = std::malloc(bytes);
    if (own == nullptr) {
        throw std::bad_alloc();
    }
    // The copy is made before any free, and a placed block is never freed, only left behind.
    std::memcpy(own, records, bytes);
    if (ownsRecords) {
        std::free(records);
    }
    records = own;
    ownsRecords = true;
    recordsShared = false;
}
