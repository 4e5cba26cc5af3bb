// Threads that share out numbered bands of work. Run hands the bands
// 0 .. count - 1 to the calling thread and to helper threads, each band to
// exactly one of them, and returns when every band is done. Bands are
// claimed one at a time, the caller's from the first on and the helpers'
// from the last back, so that from run to run each thread mostly keeps the
// same bands (and their rows stay in its cache); a helper that is slow to
// wake (on a busy machine) simply does fewer of them, and the caller never waits for a
// helper to start, only for the bands a helper has taken to finish. A
// thread left without work watches for more for a short while (0.2 ms)
// before it sleeps, so that the runs of one frame, which follow each other
// closely, do not each wait for a sleeping thread to be woken.
//
// Run is called from one thread at a time; the work it is given must be
// safe to call on several threads at once for different bands. Helpers
// start at the first Run that has more than one band and stop when the
// object is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace softd3d {

class BandWorkers {
public:
    // Most threads, the caller's included.
    static constexpr int kMaxThreads = 8;
    // Most bands in one Run.
    static constexpr int kMaxBands = (1 << 20) - 1;

    // threads is limited to 1 .. kMaxThreads.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int Threads() const { return threads; }

    // Calls work(band) once for every band below count (at most kMaxBands).
    void Run(int count, std::function<void(int band)> work);

private:
    void Help();
    // Claims the first band not yet claimed of the run that state
    // describes, or the last one; false when the run has none left or the
    // helpers are told to stop (state then holds what was last seen).
    bool Claim(uint64_t& state, int& band, bool fromEnd);
    void DoBand(int band);

    int threads;
    std::vector<std::thread> helpers;
    std::function<void(int)> work;
    // The run in one word, so that a claim can never take a band of a run
    // it has not seen: generation (bits 40-62), and the bands not yet
    // claimed from bit 0-19 up to bit 20-39; bit 63 tells the helpers to stop.
    std::atomic<uint64_t> state{0};
    std::atomic<int> bandCount{0};
    std::atomic<int> bandsDone{0};
};

}  // namespace softd3d
