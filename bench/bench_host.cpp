// What this machine gives a second thread, as a yardstick for the drawing
// benchmarks' two-thread figures: work that only computes (vector multiplies
// and adds on registers), work that reads and writes a buffer of its own per
// thread, from one that fits a core's cache to one far larger than the
// shared cache, and work that reads and writes such a buffer at random
// places. Each runs on one thread and on two; the rates are totals over
// the threads, so two threads that never get in each other's way double them.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/HostWork.h"

namespace {

// host_work's compute, a block of steps an iteration.
void HostCompute(benchmark::State& state) {
    constexpr int kSteps = 4096;
    for (auto _ : state) {
        host_work::Compute(kSteps);
    }
    state.SetItemsProcessed(state.iterations() * kSteps * host_work::kItemsPerStep);
}

// host_work's random accesses over a buffer of range(0) KiB per thread.
void HostRandom(benchmark::State& state) {
    constexpr int kAccesses = 65536;
    host_work::RandomAccess work(static_cast<std::size_t>(state.range(0)) * 1024,
                                 static_cast<uint64_t>(state.thread_index()) + 1);
    for (auto _ : state) {
        work.Run(kAccesses);
    }
    state.SetItemsProcessed(state.iterations() * kAccesses);
}

// One pass over a buffer of the thread's own, each value read and written.
void HostMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    std::vector<uint32_t> buffer(bytes / sizeof(uint32_t), 1);
    for (auto _ : state) {
        for (uint32_t& value : buffer) {
            value = value * 3 + 1;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes) * 2);
}

BENCHMARK(HostCompute)->Name("BM_HostCompute")->Threads(1)->Threads(2)->UseRealTime();
// A core's cache, the level's back buffers (colour and depth at 1280 x 720,
// 5.5 MB), and well beyond the shared cache.
BENCHMARK(HostMemory)->Name("BM_HostMemory")->Arg(256)->Arg(5632)->Arg(65536)->Threads(1)->Threads(2)->UseRealTime();
// About what a frame of the benchmark level's overview reads beyond the
// band it draws: 8 MB of texels and some 12 MB of filed triangles.
BENCHMARK(HostRandom)->Name("BM_HostRandom")->Arg(16384)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
