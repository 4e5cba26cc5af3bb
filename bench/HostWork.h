// Work that is not ours, as a yardstick for what the host gives a second
// thread: two threads doing it never get in each other's way in our code,
// so what two of them gain over one is the host's doing.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host_work {

using Floats = float __attribute__((vector_size(16)));

constexpr int kChains = 12;
// Multiplies and adds in one compute step, over every lane of every chain.
constexpr int64_t kItemsPerStep = int64_t{kChains} * 4 * 2;

// Twelve independent multiply-add chains: enough to keep a core's vector
// units busy, none of it touching memory.
inline void Compute(int64_t steps) {
    std::array<Floats, kChains> values;
    for (int i = 0; i < kChains; ++i) {
        values[static_cast<std::size_t>(i)] = Floats{} + (1.0f + static_cast<float>(i) * 1e-3f);
    }
    const Floats scale = Floats{} + 0.999999f;
    const Floats add = Floats{} + 1e-7f;
    for (int64_t step = 0; step < steps; ++step) {
        for (Floats& value : values) {
            value = value * scale + add;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(values);
}

// Reads and writes at addresses spread at random over a buffer of the
// thread's own, as a level's frame reads its texels and filed triangles once
// they no longer fit a core's cache. The buffer is touched when made, so
// that no access pays for a first touch.
class RandomAccess {
public:
    // bytes: a power of two, 256 or more.
    explicit RandomAccess(std::size_t bytes, uint64_t seed) : values(bytes / sizeof(uint32_t), 1), state(seed) {}

    void Run(int64_t accesses) {
        const std::size_t mask = values.size() - 1;
        uint32_t sum = 0;
        for (int64_t i = 0; i < accesses; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const std::size_t at = static_cast<std::size_t>(state >> 20) & mask;
            sum += values[at];
            values[(at + 64) & mask] += sum;
        }
        benchmark::DoNotOptimize(sum);
    }

private:
    std::vector<uint32_t> values;
    uint64_t state;
};

}  // namespace host_work
