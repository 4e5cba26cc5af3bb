// Threads that draw a record while it is still being made. The caller
// appends items to a record and publishes how many are ready; each helper
// calls work(part, item) with its own part for every item, in order, as soon
// as the item is published. Drain has the caller do part 0 of every item,
// waits until each helper has done its part of them all, and starts a new,
// empty record. So the helpers work while the caller is still recording,
// and every part sees every item in the same order.
//
// Publish and Drain are called from one thread; work must be safe to call
// on several threads at once for different parts. An item the helpers may
// read must not change until Drain returns. Helpers that cannot be started
// are done without: Threads() tells how many parts there are.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace softd3d {

class RecordFollowers {
public:
    // Most threads, the caller's included.
    static constexpr int kMaxThreads = 8;

    // threads is limited to 1 .. kMaxThreads.
    RecordFollowers(int threads, std::function<void(int part, uint32_t item)> work);
    ~RecordFollowers();
    RecordFollowers(const RecordFollowers&) = delete;
    RecordFollowers& operator=(const RecordFollowers&) = delete;

    int Threads() const { return static_cast<int>(helpers.size()) + 1; }

    // Items 0 .. count - 1 of the record are ready (count never falls
    // within a record).
    void Publish(uint32_t count);

    // Does part 0 of every published item, waits for the helpers' parts and
    // empties the record. seconds gets, for each part, the time from the
    // start of Drain until that part was done (next to nothing for a
    // helper that had already caught up).
    void Drain(std::vector<double>& seconds);

private:
    void Help(int part);
    template <class Value>
    void Change(std::atomic<Value>& at, Value value);

    std::function<void(int, uint32_t)> work;
    std::vector<std::thread> helpers;
    // The record in one word: the items published (bits 0-31), its number
    // (bits 32-61), whether Drain has closed it (bit 62), and the stop for
    // the helpers (bit 63).
    std::atomic<uint64_t> word{0};
    std::atomic<int> helpersDone{0};
    std::atomic<int> sleepers{0};  // threads asleep on word or helpersDone, or about to be
    // When each helper finished its part of the closed record, in steady
    // clock ticks.
    std::unique_ptr<std::atomic<int64_t>[]> finishedAt;
};

}  // namespace softd3d
