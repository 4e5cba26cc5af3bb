// Pieces of the benchmarks that time a step in a fresh process: the
// program's own path (to start itself again as a child), the resident set
// and its peak from /proc, and a level file's four chunk streams read and
// inflated as the floor an open is measured against.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "level/Bytes.h"

namespace cold_run {

inline std::string SelfPath() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM); 0 when absent.
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
            return std::stol(line.substr(length + 1));
        }
    }
    return 0;
}

// From here on VmHWM is the peak of what follows (it starts at the current
// resident set).
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The four chunks of a level file: their inflated sizes and their streams.
struct ChunkStreams {
    std::array<uint32_t, 4> inflatedSize{};
    std::array<std::vector<uint8_t>, 4> streams;
};

// The chunks read from the container; false when it is cut short.
inline bool ReadStreams(const char* path, ChunkStreams& chunks) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t offset = 10;  // version and the three textile counts
    for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        if (image.size() < offset + 8) {
            return false;
        }
        chunks.inflatedSize[chunk] = ReadU32(image.data(), offset);
        const uint32_t packed = ReadU32(image.data(), offset + 4);
        offset += 8;
        if (packed > image.size() - offset) {
            return false;
        }
        chunks.streams[chunk].assign(image.begin() + static_cast<std::ptrdiff_t>(offset),
                                     image.begin() + static_cast<std::ptrdiff_t>(offset + packed));
        offset += packed;
    }
    return true;
}

// Inflates the four chunk streams, each into a new block of its inflated
// size.
inline void InflateChunks(const std::array<uint32_t, 4>& inflatedSize,
                          const std::array<std::vector<uint8_t>, 4>& streams) {
    for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        const uint32_t size = inflatedSize[chunk];
        std::unique_ptr<Bytef[]> out(new Bytef[size == 0 ? 1 : size]);
        uLongf produced = size;
        uncompress(out.get(), &produced, streams[chunk].data(), static_cast<uLong>(streams[chunk].size()));
        benchmark::DoNotOptimize(out.get());
    }
}

}  // namespace cold_run
