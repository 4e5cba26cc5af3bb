#include "platform/d3d8/RecordFollowers.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace softd3d {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kCountMask = 0xffffffffu;
constexpr int kRecordShift = 32;
constexpr uint64_t kRecordMask = (uint64_t{1} << 30) - 1;
constexpr uint64_t kClosed = uint64_t{1} << 62;
constexpr uint64_t kStop = uint64_t{1} << 63;
// How long a thread with nothing to do watches for more before it sleeps.
// Waking a sleeping thread can take longer than drawing many items on a
// virtual machine, so the helpers stay awake across the short gaps between
// the draws of a frame.
constexpr auto kWatch = std::chrono::microseconds(200);

uint32_t Count(uint64_t word) { return static_cast<uint32_t>(word & kCountMask); }
uint64_t Record(uint64_t word) { return (word >> kRecordShift) & kRecordMask; }

void Relax() {
#ifdef __SSE2__
    _mm_pause();
#endif
}

// Waits until value differs from seen: watching for a while, then asleep,
// counted among sleepers (so that whoever changes value knows to wake it).
template <class Value>
void WaitForChange(const std::atomic<Value>& value, Value seen, std::atomic<int>& sleepers) {
    const auto until = Clock::now() + kWatch;
    do {
        for (int i = 0; i < 64; ++i) {
            if (value.load(std::memory_order_acquire) != seen) {
                return;
            }
            Relax();
        }
    } while (Clock::now() < until);
    // Counted before the last look: a change made after it sees the count.
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (value.load(std::memory_order_seq_cst) == seen) {
        value.wait(seen, std::memory_order_acquire);
    }
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

RecordFollowers::RecordFollowers(int threads, std::function<void(int, uint32_t)> work_)
    : work(std::move(work_)) {
    const int helperCount = std::clamp(threads, 1, kMaxThreads) - 1;
    finishedAt = std::make_unique<std::atomic<int64_t>[]>(static_cast<std::size_t>(helperCount) + 1);
    try {
        for (int part = 1; part <= helperCount; ++part) {
            helpers.emplace_back([this, part] { Help(part); });
        }
    } catch (const std::system_error&) {
        // go on with the helpers there are
    }
}

RecordFollowers::~RecordFollowers() {
    word.fetch_or(kStop, std::memory_order_release);
    word.notify_all();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

void RecordFollowers::Publish(uint32_t count) {
    const uint64_t current = word.load(std::memory_order_relaxed);
    Change(word, (current & ~kCountMask) | count);
}

// Stores value into the word and wakes the helpers asleep on it. A wake is
// a system call: it is made only when one sleeps.
template <class Value>
void RecordFollowers::Change(std::atomic<Value>& at, Value value) {
    at.store(value, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) > 0) {
        at.notify_all();
    }
}

void RecordFollowers::Help(int part) {
    uint64_t record = Record(word.load(std::memory_order_acquire));
    uint32_t done = 0;
    bool reported = false;
    for (;;) {
        const uint64_t seen = word.load(std::memory_order_acquire);
        if ((seen & kStop) != 0) {
            return;
        }
        if (Record(seen) != record) {
            record = Record(seen);
            done = 0;
            reported = false;
        }
        if (done < Count(seen)) {
            for (; done < Count(seen); ++done) {
                work(part, done);
            }
        } else if ((seen & kClosed) != 0 && !reported) {
            finishedAt[static_cast<std::size_t>(part)].store(Clock::now().time_since_epoch().count(),
                                                             std::memory_order_relaxed);
            reported = true;
            helpersDone.fetch_add(1, std::memory_order_seq_cst);
            if (sleepers.load(std::memory_order_seq_cst) > 0) {
                helpersDone.notify_all();
            }
        } else {
            WaitForChange(word, seen, sleepers);
        }
    }
}

void RecordFollowers::Drain(std::vector<double>& seconds) {
    const Clock::time_point start = Clock::now();
    const uint64_t current = word.load(std::memory_order_relaxed);
    if (!helpers.empty()) {
        Change(word, current | kClosed);
    }
    for (uint32_t item = 0; item < Count(current); ++item) {
        work(0, item);
    }
    seconds.assign(helpers.size() + 1, 0.0);
    seconds[0] = std::chrono::duration<double>(Clock::now() - start).count();
    const int helperCount = static_cast<int>(helpers.size());
    for (int done = helpersDone.load(std::memory_order_acquire); done != helperCount;
         done = helpersDone.load(std::memory_order_acquire)) {
        WaitForChange(helpersDone, done, sleepers);
    }
    for (std::size_t part = 1; part < seconds.size(); ++part) {
        const Clock::time_point finished{Clock::duration{finishedAt[part].load(std::memory_order_relaxed)}};
        seconds[part] = std::max(0.0, std::chrono::duration<double>(finished - start).count());
    }
    // Every helper has reported this record, and none reports the next
    // before it is closed.
    helpersDone.store(0, std::memory_order_relaxed);
    const uint64_t next = ((Record(current) + 1) & kRecordMask) << kRecordShift;
    Change(word, next);
}

}  // namespace softd3d
