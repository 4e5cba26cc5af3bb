// The large writer-made level of the open benchmarks, written once per run,
// and the timed open of it (BM_OpenLevel) that other benchmarks are
// measured against.
//
// The level: 64 texture pages whose tiles mix gradients, patterns and noise
// so that they compress about as real textures do, and 5,000 meshes of 40
// faces each (200,000 faces).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "level/Bytes.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "render/dxDevice8.h"

namespace bench_level {

// The shape of the level: 64 pages, 5,000 meshes of 20 quads and 20 triangles over 24 vertices
// each, and 512 object textures shared by all meshes.
constexpr int kPages = 64;
constexpr int kMeshes = 5000;
constexpr int kQuadsPerMesh = 20;
constexpr int kTrianglesPerMesh = 20;
constexpr int kVerticesPerMesh = 24;
constexpr int kObjectTextures = 512;

// Mixes three values into a spread-out 32-bit number with wrapping unsigned arithmetic, so noise
// and vertex positions differ per input yet repeat exactly on every run.
inline uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 374761393u + b * 668265263u + c * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A page-specific picture: a diagonal gradient, one of four patterns
// (bricks, stripes, rings, checks) and a few bits of per-pixel noise.
inline uint32_t TexturePixel(int page, int x, int y) {
    // Each page gets its own base colour: page 1 has hue 37, giving channel bases 77, 48 and 32.
    const int hue = page * 37;
    // The diagonal gradient adds one every four steps along x + y, so pixel (255, 255) adds 127.
    int shade = (x + y) / 4;
    switch (page % 4) {
        case 0:
            // Dark mortar lines two pixels wide, every 32 rows and at joints that shift by 16 on
            // alternate brick rows.
            shade += ((y % 32) < 2 || ((x + (y / 32) * 16) % 32) < 2) ? -60 : 0;
            break;
        case 1:
            shade += ((x / 8) % 2) * 25;
            break;
        case 2:
            // Rings centred on (128, 128), within ±20 of the gradient.
            shade += static_cast<int>(20.0 * std::sin(std::hypot(x - 128, y - 128) / 6.0));
            break;
        default:
            shade += (((x / 16) + (y / 16)) % 2) * 30;
            break;
    }
    const uint32_t noise = Hash(static_cast<uint32_t>(page), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    auto channel = [&](int base, int shift) {
        // Adds 0 or 1 of noise, from hash bits 0, 4 and 8 for the three channels, then clamps to
        // 0..255: base 77 + shade 127 + 1 gives 205.
        const int value = base + shade + static_cast<int>((noise >> shift) & 0x01);
        return static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    // The top byte is all ones and the three channels go to bits 16, 8 and 0.
    return 0xFF000000u | channel(hue % 128 + 40, 0) << 16 | channel((hue / 2) % 128 + 30, 4) << 8 |
           channel((hue / 3) % 128 + 20, 8);
}

inline MeshDescription BenchMesh(int index) {
    MeshDescription mesh;
    // Lays meshes on a grid 100 wide, 10 units apart: mesh 250 is centred at (500, -20, 0).
    mesh.centre = {static_cast<int16_t>(index % 100 * 10), static_cast<int16_t>(-(index / 100) * 10), 0};
    mesh.radius = 300;
    for (int v = 0; v < kVerticesPerMesh; ++v) {
        const uint32_t h = Hash(static_cast<uint32_t>(index), static_cast<uint32_t>(v), 7);
        // Each coordinate takes different bits of the hash, so it lies in 0..511.
        mesh.vertices.push_back({static_cast<int16_t>(h % 512) , static_cast<int16_t>((h >> 9) % 512),
                                 static_cast<int16_t>((h >> 18) % 512)});
    }
    mesh.lights = std::vector<int16_t>(kVerticesPerMesh, 4000);
    // Vertex indices wrap modulo 24: quad 19 uses vertices 19, 20, 0 and 23, triangle 19 uses 19,
    // 21 and 2.
    auto vertex = [](int base, int step) { return static_cast<uint16_t>((base + step) % kVerticesPerMesh); };
    // Faces 0..19 are quads and 20..39 triangles; mesh 1's face 0 uses texture 41, so neighbouring
    // meshes start at different textures.
    auto texture = [index](int face) { return static_cast<uint16_t>((index * 41 + face) % kObjectTextures); };
    for (int q = 0; q < kQuadsPerMesh; ++q) {
        mesh.quads.push_back({{vertex(q, 0), vertex(q, 1), vertex(q, 5), vertex(q, 4)}, texture(q)});
    }
    for (int t = 0; t < kTrianglesPerMesh; ++t) {
        mesh.triangles.push_back({{vertex(t, 0), vertex(t, 2), vertex(t, 7)}, texture(t + kQuadsPerMesh)});
    }
    return mesh;
}

inline LevelDescription BenchLevel() {
    LevelDescription level;
    for (int page = 0; page < kPages; ++page) {
        // The same picture goes into the 32-bit tiles and, converted to A1R5G5B5, into the 16-bit
        // tiles, so both depths hold matching pages.
        AppendTile(level.textiles32, 4, [page](int x, int y) { return TexturePixel(page, x, y); });
        AppendTile(level.textiles16, 2, [page](int x, int y) { return ToA1R5G5B5(TexturePixel(page, x, y)); });
    }
    for (int i = 0; i < kObjectTextures; ++i) {
        ObjectTextureDescription texture;
        // Texture i lies on page i % 64 in a 64-by-64 square: texture 5 is on page 5 with its left
        // and top at 64, reaching 127.
        texture.tile = static_cast<uint16_t>(i % kPages);
        const uint8_t left = static_cast<uint8_t>((i * 64) % 256);
        const uint8_t top = static_cast<uint8_t>((i / 4 * 64) % 256);
        texture.corners = {{{0, left, 0, top}, {0, static_cast<uint8_t>(left + 63), 0, top},
                            {0, static_cast<uint8_t>(left + 63), 0, static_cast<uint8_t>(top + 63)},
                            {0, left, 0, static_cast<uint8_t>(top + 63)}}};
        level.objectTextures.push_back(texture);
    }
    for (int i = 0; i < kMeshes; ++i) {
        level.meshes.push_back(BenchMesh(i));
    }
    return level;
}

// The level written once to a temporary file, with its chunk streams.
struct WrittenLevel {
    std::vector<uint8_t> image;
    // Holds image on disk for the opens; the streams are the compressed bytes of each chunk, kept
    // for benchmarks that inflate them directly.
    std::unique_ptr<TemporaryFile> file;
    std::array<uint32_t, 4> inflatedSize{};
    std::array<std::vector<uint8_t>, 4> streams;
    double tileRatio = 0.0;
};

inline const WrittenLevel& TheLevel() {
    // Built on the first call and kept for the run, so no timed iteration pays for writing the
    // level.
    static const WrittenLevel written = [] {
        const LevelDescription description = BenchLevel();
        WrittenLevel level;
        level.image = WriteLevelFile(description);
        level.file = std::make_unique<TemporaryFile>(level.image);
        const LevelFileLayout layout = DescribeLevelFile(description);
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            // Each chunk header holds the inflated size, then, four bytes on, the packed size of
            // the stream that starts at chunkData.
            level.inflatedSize[chunk] = ReadU32(level.image.data(), layout.chunkHeader[chunk]);
            const uint32_t packed = ReadU32(level.image.data(), layout.chunkHeader[chunk] + 4);
            const auto first = level.image.begin() + static_cast<std::ptrdiff_t>(layout.chunkData[chunk]);
            level.streams[chunk].assign(first, first + packed);
        }
        // The tile chunks 0 and 1 raw against compressed: 8 MB raw in 2 MB of streams gives 4.00.
        const double raw = double(level.inflatedSize[0]) + level.inflatedSize[1];
        level.tileRatio = raw / double(level.streams[0].size() + level.streams[1].size());
        std::printf("level: %zu bytes on disk; tiles %.0f bytes raw, compression %.2f : 1; level data %u bytes\n",
                    level.image.size(), raw, level.tileRatio, level.inflatedSize[3]);
        return level;
    }();
    return written;
}

// Page faults the process has taken so far. Touching fresh memory costs a
// fault per page, which on some virtual machines outweighs the work done.
inline double PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Counts minor and major faults since the process started; callers take differences around the
    // work.
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

inline void BM_OpenLevel(benchmark::State& state) {
    const WrittenLevel& written = TheLevel();
    OffscreenViewer panel(kViewerPanelWidth, kViewerPanelHeight);
    // Without a software device there is nothing to open on, so the run is skipped instead of
    // timing nothing.
    if (!panel.device) {
        state.SkipWithError("no software Direct3D device");
        return;
    }
    dxDevice8* device = panel.device.get();
    int32_t meshes = 0;
    double faults = 0.0;
    for (auto _ : state) {
        const double faultsBefore = PageFaults();
        // A fresh trLevel each iteration, so every open starts from empty.
        auto level = std::make_unique<trLevel>();
        std::optional<OpenedLevel> opened = OpenLevel(written.file->c_str(), *level, device, PageDepth::Bits32);
        // Stays 0 when the open fails or gives no mesh list, which shows in the reported counter.
        meshes = opened && opened->meshList ? opened->meshList->GetCount() : 0;
        benchmark::DoNotOptimize(opened);
        faults += PageFaults() - faultsBefore;
        // Releasing the level is not part of opening it.
        state.PauseTiming();
        opened.reset();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["meshes"] = meshes;
    state.counters["page_faults"] = faults / static_cast<double>(state.iterations());
    state.counters["tile_ratio"] = written.tileRatio;
    // Throughput counts the whole file's bytes once per open.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written.image.size()));
}

}  // namespace bench_level
