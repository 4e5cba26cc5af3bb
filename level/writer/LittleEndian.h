// The writer's little-endian output of one value into a byte vector.
#pragma once

#include <cstdint>
#include <vector>

// Appends the low `bytes` bytes of value, lowest first.
inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) {
        out.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
}
