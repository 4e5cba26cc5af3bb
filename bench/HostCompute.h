// Work that only computes: twelve independent multiply-add chains, enough
// to keep a core's vector units busy, none of it touching memory. Two
// threads doing it never get in each other's way in our code, so what two
// of them gain over one is what the host gives a second thread.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace host_compute {

using Floats = float __attribute__((vector_size(16)));

constexpr int kChains = 12;
// Multiplies and adds in one step, over every lane of every chain.
constexpr int64_t kItemsPerStep = int64_t{kChains} * 4 * 2;

inline void Run(int64_t steps) {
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

}  // namespace host_compute
