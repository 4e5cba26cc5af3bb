// Exporting every mesh of bench_open's level (5,000 meshes, 200,000 faces,
// 64 pages) to .glb files with a texture atlas each, on every core, against
// opening the same level (BM_OpenLevel) in the same run. The run prints the
// export / open ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "bench/BenchLevel.h"
#include "export/LevelExport.h"

namespace {

using namespace bench_level;
namespace fs = std::filesystem;

// The level read once (no device: exporting needs no pages or buffers).
struct LoadedLevel {
    LoadedLevel() {
        LoadLevelFile(TheLevel().file->c_str(), level.get());
        meshes = ParseSuppliedMeshes(*level);
        source = DescribeExportSource(*level, *meshes);
        for (int i = 0; i < meshes->GetCount(); ++i) {
            all.push_back(i);
        }
    }
    std::unique_ptr<trLevel> level = std::make_unique<trLevel>();
    std::unique_ptr<Lista_Mesh> meshes;
    ExportSource source;
    std::vector<int> all;
};

std::uintmax_t FolderBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += entry.file_size();
    }
    return bytes;
}

// Every mesh to its own file in a fresh folder; removing the files is not
// part of the export.
void ExportAll(benchmark::State& state, ExportOptions options) {
    static LoadedLevel loaded;
    const fs::path folder = fs::temp_directory_path() / ("tr4bench-export-" + std::to_string(::getpid()));
    std::size_t written = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const auto results = ExportMeshes(loaded.source, loaded.all, folder, options, {});
        state.PauseTiming();
        written = 0;
        for (const MeshExportResult& result : results) {
            written += result.status == MeshExportStatus::Written;
        }
        bytes = FolderBytes(folder);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    if (written != loaded.all.size()) {
        state.SkipWithError("not every mesh was written");
    }
    state.counters["meshes"] = static_cast<double>(written);
    state.counters["MB_written"] = static_cast<double>(bytes) / 1e6;
    state.counters["threads"] = std::thread::hardware_concurrency();
}

void BM_ExportAllGlbAtlas(benchmark::State& state) {
    ExportOptions options;
    options.atlas = true;
    ExportAll(state, options);
}

void BM_ExportAllGlbPages(benchmark::State& state) { ExportAll(state, ExportOptions{}); }

BENCHMARK(BM_OpenLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ExportAllGlbAtlas)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ExportAllGlbPages)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

// Prints each export's real time over the open's (the export runs on
// several threads, so CPU time of the main thread says little).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean) {
                Entry& entry = times[run.run_name.function_name];
                if (mean || !entry.fromMean) {
                    entry = {run.GetAdjustedRealTime(), mean};
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const auto open = times.find("BM_OpenLevel");
        if (open == times.end() || open->second.real <= 0.0) {
            return;
        }
        for (const auto& [name, entry] : times) {
            if (name != "BM_OpenLevel") {
                std::printf("%s / BM_OpenLevel: %.2f real (target for the atlas export: 2.00 or less)\n",
                            name.c_str(), entry.real / open->second.real);
            }
        }
    }

private:
    struct Entry {
        double real = 0.0;
        bool fromMean = false;
    };
    std::map<std::string, Entry> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
