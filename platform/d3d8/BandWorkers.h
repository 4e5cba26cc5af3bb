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
// A run can also be opened before its bands are known (Open), and its bands
// made ready one after another while the caller does other work (Ready):
// the helpers take them in order as they come. Close readies the last ones,
// has the caller take bands too, and returns when every band is done.
//
// Run, Open, Ready and Close are called from one thread at a time, Open and
// Close in pairs with no Run between them; the work they are given must be
// safe to call on several threads at once for different bands. Helpers
// start at the first Run that has more than one band, or the first Open,
// and stop when the object is destroyed.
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

    // Opens a run with no band ready yet.
    void Open(std::function<void(int band)> work);
    // Lets the helpers take the open run's bands below count (at most
    // kMaxBands; a count below one given before changes nothing).
    void Ready(int count);
    // Calls work(band) for the open run's bands below count (or below the
    // count last readied, if higher) that no helper has taken, and returns
    // when every one of them is done.
    void Close(int count);

private:
    void Help();
    // Starts the helpers still missing; false when there are none.
    bool StartHelpers();
    // Publishes a run of a new generation whose bands below count are ready.
    uint64_t Publish(int count, bool inOrder, std::function<void(int band)> work);
    // Claims the first band not yet claimed of the run that state
    // describes, or for a helper in a run that is not open the last one;
    // false when the run has none left or the helpers are told to stop
    // (state then holds what was last seen).
    bool Claim(uint64_t& state, int& band, bool helper);
    void DoBand(int band);
    // Claims and does bands of the published run from the first on, then
    // waits until all count of them are done.
    void Finish(uint64_t seen, int count);

    int threads;
    std::vector<std::thread> helpers;
    std::function<void(int)> work;
    // The run in one word, so that a claim can never take a band of a run
    // it has not seen: generation (bits 40-61), and the bands not yet
    // claimed from bit 0-19 up to bit 20-39; bit 62 has the helpers take
    // bands from the first on (an open run's); bit 63 tells them to stop.
    std::atomic<uint64_t> state{0};
    bool open = false;        // a run is open
    bool openInline = false;  // ... and its bands are left to Close (no helper)
    int readied = 0;          // ... and its bands below this are ready
    std::atomic<int> bandCount{0};
    std::atomic<int> bandsDone{0};
};

}  // namespace softd3d
