// Opening a large level, from file to uploaded buffers on the software
// device, against inflating its four chunks alone with zlib.
//
// The level: 64 texture pages whose tiles mix gradients, patterns and noise
// so that they compress about as real textures do, and 5,000 meshes of 40
// faces each (200,000 faces). The run prints the tiles' compression ratio
// and the ratio of the open time to the inflate time, warm (repeated in one
// process) and cold (the first open of a fresh process), and the peak memory
// of a cold open.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchLevel.h"
#include "bench/ColdRun.h"
#include "geometry/BuildBuffers.h"
#include "geometry/OpenLevel.h"
#include "geometry/ViewerFrame.h"
#include "geometry/trTextura.h"
#include "level/Lista_Mesh.h"
#include "level/trLevel.h"
#include "level/writer/LevelWriter.h"
#include "render/dxDevice8.h"

namespace {

using namespace bench_level;
using namespace cold_run;

void BM_InflateOnly(benchmark::State& state) {
    const WrittenLevel& written = TheLevel();
    for (auto _ : state) {
        InflateChunks(written.inflatedSize, written.streams);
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
        BuildBuffers(*meshList, device, textures.get(), *level);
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


// ---- Cold runs: the first open (or inflate) of a fresh process --------------
//
// The benchmark starts this program again as a child per run; the child does
// one open or one inflate of the level file and prints its time, the peak of
// its resident set during that step and its page faults.

constexpr const char* kChildFlag = "--cold-child";

// The child: one timed step, then "milliseconds peak_KiB page_faults".
int RunColdChild(const std::string& what, const char* path) {
    using Clock = std::chrono::steady_clock;
    ChunkStreams chunks;
    std::unique_ptr<OffscreenViewer> panel;
    if (what == "inflate") {
        if (!ReadStreams(path, chunks)) {
            return 1;
        }
    } else {
        panel = std::make_unique<OffscreenViewer>(kViewerPanelWidth, kViewerPanelHeight);
        if (!panel->device) {
            return 1;
        }
    }
    auto level = std::make_unique<trLevel>();
    std::optional<OpenedLevel> opened;
    const long baseKiB = StatusKiB("VmRSS");
    ResetPeakResident();
    const double faultsBefore = PageFaults();
    const Clock::time_point start = Clock::now();
    if (panel) {
        opened = OpenLevel(path, *level, panel->device.get(), PageDepth::Bits32);
    } else {
        InflateChunks(chunks.inflatedSize, chunks.streams);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double faults = PageFaults() - faultsBefore;
    if (panel && !(opened && opened->meshList && opened->meshList->GetCount() == kMeshes)) {
        return 1;
    }
    std::printf("%.6f %ld %.0f\n", ms, StatusKiB("VmHWM") - baseKiB, faults);
    return 0;
}

struct ColdResult {
    double ms = 0.0;
    double peakKiB = 0.0;
    double faults = 0.0;
};

std::optional<ColdResult> RunInFreshProcess(const char* what) {
    const std::string command =
        "'" + SelfPath() + "' " + kChildFlag + " " + what + " '" + TheLevel().file->path() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ColdResult result;
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf %lf", &result.ms, &result.peakKiB, &result.faults) != 3) {
        return std::nullopt;
    }
    return result;
}

// Time of the child's step as the iteration time; its peak resident set
// and page faults as counters.
void ColdRun(benchmark::State& state, const char* what) {
    TheLevel();
    ColdResult total;
    for (auto _ : state) {
        const std::optional<ColdResult> result = RunInFreshProcess(what);
        if (!result) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(result->ms / 1000.0);
        total.peakKiB += result->peakKiB;
        total.faults += result->faults;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = total.peakKiB / 1024.0 / runs;
    state.counters["page_faults"] = total.faults / runs;
}

void BM_ColdOpen(benchmark::State& state) { ColdRun(state, "open"); }
void BM_ColdInflate(benchmark::State& state) { ColdRun(state, "inflate"); }

// CPU time of the whole process: the open fills meshes on two threads.
BENCHMARK(BM_OpenLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_InflateOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();
BENCHMARK(BM_OpenStages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ColdOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ColdInflate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Prints the open / inflate ratios, warm and cold, once their runs are in,
// from the median of repetitions when there are several, and the peak
// memory of a cold open against its target. Real time is what the user
// waits; CPU time is steadier on a busy machine, so both are shown for the
// warm runs (a cold run's CPU time is the parent's, so only real is shown).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                Times& entry = times[run.run_name.function_name];
                if (median || !entry.fromMedian) {
                    const auto peak = run.counters.find("peak_MiB");
                    entry = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(),
                             peak == run.counters.end() ? 0.0 : peak->second.value, median};
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintSummary() const {
        const Times* open = Find("BM_OpenLevel");
        const Times* inflate = Find("BM_InflateOnly");
        if (open != nullptr && inflate != nullptr) {
            std::printf("open / inflate, warm: %.2f real, %.2f CPU (target 1.30 or less)\n", open->real / inflate->real,
                        open->cpu / inflate->cpu);
        }
        const Times* coldOpen = Find("BM_ColdOpen");
        const Times* coldInflate = Find("BM_ColdInflate");
        if (coldOpen != nullptr && coldInflate != nullptr) {
            std::printf("open / inflate, cold (each the first of a fresh process): %.2f real (target 1.30 or less)\n",
                        coldOpen->real / coldInflate->real);
        }
        if (coldOpen != nullptr) {
            const WrittenLevel& level = TheLevel();
            constexpr double kMiB = 1024.0 * 1024.0;
            double inflated = 0.0;
            for (uint32_t size : level.inflatedSize) {
                inflated += size;
            }
            // One 32-bit page per whole 256 x 256 tile of the 32-bit block.
            const double pages = static_cast<double>(level.inflatedSize[0] / trTextura::kPageBytes32 * trTextura::kPageBytes32);
            std::printf("peak memory of a cold open: %.1f MiB (target 2 x (inflated %.1f MiB + pages %.1f MiB) = %.1f MiB)\n",
                        coldOpen->peakMiB, inflated / kMiB, pages / kMiB, 2.0 * (inflated + pages) / kMiB);
        }
    }

private:
    struct Times {
        double real = 0.0;
        double cpu = 0.0;
        double peakMiB = 0.0;
        bool fromMedian = false;
    };
    const Times* Find(const char* name) const {
        const auto found = times.find(name);
        return found != times.end() && found->second.real > 0.0 && found->second.cpu > 0.0 ? &found->second
                                                                                             : nullptr;
    }
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) {
        return RunColdChild(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
