// Opening a large level, from file to uploaded buffers on the software
// device, against inflating its four chunks alone with zlib.
//
// The level: 64 texture pages whose tiles mix gradients, patterns and noise
// so that they compress about as real textures do, and 5,000 meshes of 40
// faces each (200,000 faces). The run prints the tiles' compression ratio
// and the ratio of the open time to the inflate time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchLevel.h"
#include "geometry/OpenLevel.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "level/trTextura.h"
#include "level/writer/LevelWriter.h"
#include "render/dxDevice8.h"

namespace {

using namespace bench_level;

void BM_InflateOnly(benchmark::State& state) {
    const WrittenLevel& written = TheLevel();
    for (auto _ : state) {
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            const uint32_t size = written.inflatedSize[chunk];
            std::unique_ptr<Bytef[]> out(new Bytef[size == 0 ? 1 : size]);
            uLongf produced = size;
            uncompress(out.get(), &produced, written.streams[chunk].data(),
                       static_cast<uLong>(written.streams[chunk].size()));
            benchmark::DoNotOptimize(out.get());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(written.image.size()));
}

// The open path stage by stage, each stage's mean time (ms) and page faults
// as counters: where the time of BM_OpenLevel goes.
void BM_OpenStages(benchmark::State& state) {
    const WrittenLevel& written = TheLevel();
    OffscreenViewer panel(kViewerPanelWidth, kViewerPanelHeight);
    if (!panel.device) {
        state.SkipWithError("no software Direct3D device");
        return;
    }
    dxDevice8* device = panel.device.get();
    using Clock = std::chrono::steady_clock;
    enum Stage { kLoad, kParseMeshes, kPages, kBuffers, kRelease, kStageCount };
    constexpr const char* kNames[kStageCount] = {"load_ms", "parse_meshes_ms", "pages_ms", "buffers_ms",
                                                 "release_ms"};
    constexpr const char* kFaultNames[kStageCount] = {"load_faults", "parse_meshes_faults", "pages_faults",
                                                      "buffers_faults", "release_faults"};
    std::array<double, kStageCount> total{};
    std::array<double, kStageCount> faults{};
    for (auto _ : state) {
        Clock::time_point mark = Clock::now();
        double faultMark = PageFaults();
        auto lap = [&](Stage stage) {
            const Clock::time_point now = Clock::now();
            const double faultNow = PageFaults();
            total[stage] += std::chrono::duration<double, std::milli>(now - mark).count();
            faults[stage] += faultNow - faultMark;
            mark = now;
            faultMark = faultNow;
        };
        auto level = std::make_unique<trLevel>();
        LoadLevelFile(written.file->c_str(), level.get());
        lap(kLoad);
        Lista_Mesh* parsed = nullptr;
        ParseMeshes(level->meshData.bytes(), level->meshDataBytes, parsed);
        std::unique_ptr<Lista_Mesh> meshList(parsed);
        lap(kParseMeshes);
        auto textures = std::make_unique<trTextura>(level.get());
        textures->CreatePages32(device);
        lap(kPages);
        meshList->BuildBuffers(device, textures.get(), *level);
        lap(kBuffers);
        meshList.reset();
        textures.reset();
        level.reset();
        lap(kRelease);
    }
    for (int stage = 0; stage < kStageCount; ++stage) {
        state.counters[kNames[stage]] = total[stage] / static_cast<double>(state.iterations());
        state.counters[kFaultNames[stage]] = faults[stage] / static_cast<double>(state.iterations());
    }
}

BENCHMARK(BM_OpenLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenStages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the open / inflate ratio once both have run, from the mean of the
// repetitions when there are several. Real time is what the user waits;
// CPU time is steadier on a busy machine, so both are shown.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean) {
                Times& entry = times[run.run_name.function_name];
                if (mean || !entry.fromMean) {
                    entry = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), mean};
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const {
        const auto open = times.find("BM_OpenLevel");
        const auto inflate = times.find("BM_InflateOnly");
        if (open != times.end() && inflate != times.end() && inflate->second.real > 0.0 &&
            inflate->second.cpu > 0.0) {
            std::printf("open / inflate: %.2f real, %.2f CPU (target 1.30 or less)\n",
                        open->second.real / inflate->second.real, open->second.cpu / inflate->second.cpu);
        }
    }

private:
    struct Times {
        double real = 0.0;
        double cpu = 0.0;
        bool fromMean = false;
    };
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
