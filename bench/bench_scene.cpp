// Building the level as a place from a loaded level: the scene of the
// seeded many-room level (200 rooms, about 80,000 room triangles, 300
// statics, 50 items), against parsing its level-data block alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "level/trLevel.h"
#include "level/writer/RoomLevel.h"
#include "model/ObjectModels.h"
#include "scene/LevelScene.h"

namespace {

// Encodes the level once, on first call, into a function-local static, so both benchmarks share
// the same bytes and encoding is never timed.
const std::vector<uint8_t>& Block() {
    static const std::vector<uint8_t> block = EncodeLevelData(MakeRoomLevel(RoomLevelShape{}));
    return block;
}

// Copies the block into a fresh trLevel's levelData buffer and sets levelDataSize before parsing,
// so each call parses from scratch and BM_ParseLevelData times allocation, copy and parse
// together.
std::unique_ptr<trLevel> ParsedLevel() {
    auto level = std::make_unique<trLevel>();
    const std::vector<uint8_t>& block = Block();
    level->levelData.Allocate(block.size());
    std::memcpy(level->levelData.bytes(), block.data(), block.size());
    level->levelDataSize = static_cast<uint32_t>(block.size());
    ParseLevelData(level.get());
    return level;
}

void BM_ParseLevelData(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParsedLevel());
    }
    // Throughput counts the encoded block's bytes once per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Block().size()));
}

void BM_BuildLevelScene(benchmark::State& state) {
    // Parsing and the object library are built once, outside the loop, so only BuildLevelScene is
    // timed.
    const std::unique_ptr<trLevel> level = ParsedLevel();
    const ObjectLibrary objects(*level);
    std::size_t faces = 0;
    for (auto _ : state) {
        const LevelScene scene = BuildLevelScene(*level, objects);
        // Reset each iteration so faces holds one scene's count, not a running sum.
        faces = 0;
        for (const SceneRoom& room : scene.rooms) faces += room.faces.size();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
    // kIsRate divides the total faces over all iterations by the elapsed time.
    state.counters["faces_per_second"] =
        benchmark::Counter(static_cast<double>(faces) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ParseLevelData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLevelScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
