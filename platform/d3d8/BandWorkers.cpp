#include "platform/d3d8/BandWorkers.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace softd3d {
namespace {

constexpr int kCountShift = 20;
constexpr int kGenerationShift = 40;
constexpr uint64_t kFieldMask = (uint64_t{1} << kCountShift) - 1;
constexpr uint64_t kGenerationMask = (uint64_t{1} << (62 - kGenerationShift)) - 1;
constexpr uint64_t kInOrder = uint64_t{1} << 62;
constexpr uint64_t kStop = uint64_t{1} << 63;
// How long a thread with nothing to do watches for more before it sleeps.
// Waking a sleeping thread can take longer than a whole run of bands on a
// virtual machine, so the threads stay awake across the short gaps between
// the runs of one frame.
constexpr auto kWatch = std::chrono::microseconds(200);

void Relax() {
#ifdef __SSE2__
    _mm_pause();
#endif
}

// Watches value until it differs from seen, for a while; true when it did.
template <class Value>
bool WatchFor(const std::atomic<Value>& value, Value seen) {
    const auto until = std::chrono::steady_clock::now() + kWatch;
    do {
        for (int i = 0; i < 64; ++i) {
            if (value.load(std::memory_order_acquire) != seen) {
                return true;
            }
            Relax();
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// The bands not yet claimed are [Low, High).
int Low(uint64_t state) { return static_cast<int>(state & kFieldMask); }
int High(uint64_t state) { return static_cast<int>((state >> kCountShift) & kFieldMask); }

}  // namespace

BandWorkers::BandWorkers(int threads_) : threads(std::clamp(threads_, 1, kMaxThreads)) {}

BandWorkers::~BandWorkers() {
    state.fetch_or(kStop, std::memory_order_release);
    state.notify_all();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

bool BandWorkers::Claim(uint64_t& seen, int& band, bool helper) {
    while ((seen & kStop) == 0 && Low(seen) < High(seen)) {
        // Only from the first on in an open run: Ready raises its end.
        const bool fromEnd = helper && (seen & kInOrder) == 0;
        const uint64_t claimed = fromEnd ? seen - (uint64_t{1} << kCountShift) : seen + 1;
        if (state.compare_exchange_weak(seen, claimed, std::memory_order_acq_rel, std::memory_order_acquire)) {
            band = fromEnd ? High(seen) - 1 : Low(seen);
            return true;
        }
    }
    return false;
}

void BandWorkers::DoBand(int band) {
    work(band);
    // Sequentially consistent with Close's count and wait: either the
    // closing caller sees this band done, or this sees the count and wakes it.
    if (bandsDone.fetch_add(1) + 1 == bandCount.load()) {
        bandsDone.notify_one();
    }
}

void BandWorkers::Help() {
    uint64_t seen = state.load(std::memory_order_acquire);
    while ((seen & kStop) == 0) {
        int band = 0;
        if (Claim(seen, band, true)) {
            DoBand(band);
        } else if ((seen & kStop) == 0 && !WatchFor(state, seen)) {
            // A failed claim may have brought in the stop itself: waiting
            // for the word to change again would then never end.
            state.wait(seen, std::memory_order_acquire);
        }
        seen = state.load(std::memory_order_acquire);
    }
}

bool BandWorkers::StartHelpers() {
    try {
        while (static_cast<int>(helpers.size()) < threads - 1) {
            helpers.emplace_back([this] { Help(); });
        }
    } catch (const std::system_error&) {
        threads = static_cast<int>(helpers.size()) + 1;  // go on with the helpers there are
    }
    return !helpers.empty();
}

uint64_t BandWorkers::Publish(int count, bool inOrder, std::function<void(int band)> work_) {
    // No helper touches work or bandsDone until it claims a band of the run
    // published below, and the previous run's bands are all done.
    work = std::move(work_);
    bandsDone.store(0, std::memory_order_relaxed);
    bandCount.store(inOrder ? kMaxBands + 1 : count, std::memory_order_relaxed);  // an open run's: not known yet
    const uint64_t previous = state.load(std::memory_order_relaxed);
    const uint64_t generation = ((previous >> kGenerationShift) + 1) & kGenerationMask;
    const uint64_t seen = generation << kGenerationShift | (inOrder ? kInOrder : 0) | static_cast<uint64_t>(count)
                                                                                         << kCountShift;
    state.store(seen, std::memory_order_release);
    state.notify_all();
    return seen;
}

void BandWorkers::Finish(uint64_t seen, int count) {
    int band = 0;
    while (Claim(seen, band, false)) {
        DoBand(band);
    }
    for (int done = bandsDone.load(); done != count; done = bandsDone.load()) {
        if (!WatchFor(bandsDone, done)) {
            bandsDone.wait(done);
        }
    }
}

void BandWorkers::Run(int count, std::function<void(int band)> work_) {
    count = std::clamp(count, 0, kMaxBands);
    if (threads == 1 || count <= 1 || !StartHelpers()) {
        for (int band = 0; band < count; ++band) {
            work_(band);
        }
        return;
    }
    Finish(Publish(count, false, std::move(work_)), count);
}

void BandWorkers::Open(std::function<void(int band)> work_) {
    open = true;
    readied = 0;
    openInline = threads == 1 || !StartHelpers();
    if (openInline) {
        work = std::move(work_);
        return;
    }
    Publish(0, true, std::move(work_));
}

void BandWorkers::Ready(int count) {
    if (!open) {
        return;
    }
    count = std::clamp(count, 0, kMaxBands);
    readied = std::max(readied, count);
    if (openInline) {
        return;
    }
    // Helpers only ever raise the low end of an open run.
    const uint64_t highBits = kFieldMask << kCountShift;
    uint64_t seen = state.load(std::memory_order_relaxed);
    while (High(seen) < count) {
        if (state.compare_exchange_weak(seen, (seen & ~highBits) | static_cast<uint64_t>(count) << kCountShift,
                                        std::memory_order_release, std::memory_order_relaxed)) {
            state.notify_all();
            return;
        }
    }
}

void BandWorkers::Close(int count) {
    if (!open) {
        return;
    }
    Ready(count);
    open = false;
    count = readied;  // bands readied before are done too
    if (openInline) {
        for (int band = 0; band < count; ++band) {
            work(band);
        }
        return;
    }
    const uint64_t seen = state.load(std::memory_order_acquire);
    bandCount.store(count);
    Finish(seen, count);
}

}  // namespace softd3d
