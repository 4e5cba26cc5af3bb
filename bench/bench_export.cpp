// Exporting every mesh of bench_open's level (5,000 meshes, 200,000 faces,
// 64 pages) to .glb files with a texture atlas each, on every core, against
// opening the same level (BM_OpenLevel) in the same run. The run prints the
// export / open ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "bench/BenchLevel.h"
#include "export/LevelExport.h"
#include "export/Pictures.h"
#include "export/Png.h"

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

// What one atlas costs when no other mesh shares it: one mesh prepared (its
// atlas composed) and its atlas encoded as PNG, on one thread. The bench
// level has 64 distinct atlases among its 5,000 meshes; each is encoded once
// per run.
void BM_EncodeOneAtlas(benchmark::State& state) {
    static LoadedLevel loaded;
    ExportOptions options;
    options.atlas = true;
    // Pages are converted once per run, as in a batch.
    Pictures pages(*loaded.level);
    std::size_t mesh = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ExportMesh prepared = PrepareExportMesh(*loaded.level, *loaded.source.meshes[mesh], "m", options, &pages);
        bytes = EncodePng(*prepared.images.at(0).picture).size();
        mesh = (mesh + 1) % loaded.all.size();
    }
    state.counters["png_KB"] = static_cast<double>(bytes) / 1e3;
}

// The floor of the atlas export's output: the same files with the same
// sizes, each written under a staging folder and renamed into place on
// every core, with nothing to compute.
void BM_WriteFilesOnly(benchmark::State& state) {
    static LoadedLevel loaded;
    static const std::vector<std::uintmax_t> sizes = [] {
        const fs::path folder = fs::temp_directory_path() / ("tr4bench-sizes-" + std::to_string(::getpid()));
        ExportOptions options;
        options.atlas = true;
        std::vector<std::uintmax_t> found;
        for (const MeshExportResult& result : ExportMeshes(loaded.source, loaded.all, folder, options, {})) {
            found.push_back(result.files.empty() ? 0 : fs::file_size(result.files.back()));
        }
        fs::remove_all(folder);
        return found;
    }();
    const std::vector<char> bytes(*std::max_element(sizes.begin(), sizes.end()), 'x');
    const fs::path folder = fs::temp_directory_path() / ("tr4bench-write-" + std::to_string(::getpid()));
    std::uintmax_t total = 0;
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        auto work = [&](int thread) {
            const fs::path staging = folder / (".staging" + std::to_string(thread));
            fs::create_directories(staging);
            for (std::size_t i; (i = next.fetch_add(1)) < sizes.size();) {
                const std::string name = "file" + std::to_string(i) + ".glb";
                std::ofstream(staging / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(sizes[i]));
                fs::rename(staging / name, folder / name);
            }
            fs::remove(staging);
        };
        {
            std::jthread other(work, 1);
            work(0);
        }
        state.PauseTiming();
        total = FolderBytes(folder);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["MB_written"] = static_cast<double>(total) / 1e6;
}

BENCHMARK(BM_OpenLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ExportAllGlbAtlas)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ExportAllGlbPages)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EncodeOneAtlas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFilesOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->MeasureProcessCPUTime();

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
            if (name.starts_with("BM_ExportAll") || name == "BM_WriteFilesOnly") {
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
