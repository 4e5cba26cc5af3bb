// Little-endian values in memory, the byte order of every field of a level
// file: read from a byte array at an offset, or appended to one. The reader
// and the writers of level files use these and nothing else.
//
// The caller keeps every offset inside the array; nothing here checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t ReadU16(const uint8_t* bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline uint32_t ReadU32(const uint8_t* bytes, std::size_t at) {
    return uint32_t{ReadU16(bytes, at)} | (uint32_t{ReadU16(bytes, at + 2)} << 16);
}

// Appends the low byteCount bytes of value, lowest first.
inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int byteCount) {
    for (int b = 0; b < byteCount; ++b) {
        out.push_back(static_cast<uint8_t>(value >> (8 * b)));
    }
}
