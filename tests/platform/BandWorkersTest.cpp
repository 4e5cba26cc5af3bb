// BandWorkers shares out numbered bands among threads: every band of every
// run is done exactly once, and Run (or Close, for a run opened before its
// bands were known) returns only when all are done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/d3d8/BandWorkers.h"

namespace softd3d {
namespace {

TEST(BandWorkers, EveryBandOfEveryRunIsDoneOnceBeforeRunReturns) {
    for (const int threads : {1, 2, 4}) {
        BandWorkers workers(threads);
        EXPECT_EQ(workers.Threads(), threads);
        // Runs of different lengths one after another, the way frames
        // follow each other: a helper late for one run must not take a
        // band of the next as its own, nor miss one.
        for (int run = 0; run < 300; ++run) {
            const int count = run % 7 == 0 ? 1 : 1 + run % 45;
            std::vector<std::atomic<int>> done(static_cast<size_t>(count));
            workers.Run(count, [&done](int band) {
                done[static_cast<size_t>(band)].fetch_add(1, std::memory_order_relaxed);
            });
            for (int band = 0; band < count; ++band) {
                ASSERT_EQ(done[static_cast<size_t>(band)].load(), 1)
                    << threads << " threads, run " << run << ", band " << band;
            }
        }
    }
}

TEST(BandWorkers, HelpersTakeBandsWhileTheCallerIsBusy) {
    BandWorkers workers(2);
    std::atomic<int> onOtherThreads{0};
    const std::thread::id caller = std::this_thread::get_id();
    // A band the caller takes keeps it until another thread has done one.
    // (A helper that wakes before the caller's first claim may take both.)
    workers.Run(2, [&](int) {
        if (std::this_thread::get_id() != caller) {
            onOtherThreads.fetch_add(1);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (onOtherThreads.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
    });
    EXPECT_GE(onOtherThreads.load(), 1);
}

TEST(BandWorkers, WorkersDestroyedRightAfterARunStopTheirHelpers) {
    // A helper that wakes late can see a run whose bands the caller has all
    // taken, and the stop that follows, in one failed claim. It must then
    // stop rather than sleep for a change that never comes (the destructor
    // would wait for it forever, and the test would time out).
    for (int round = 0; round < 500; ++round) {
        BandWorkers workers(2);
        std::atomic<int> bands{0};
        for (int run = 0; run < 4; ++run) {
            workers.Run(64, [&bands](int) { bands.fetch_add(1, std::memory_order_relaxed); });
        }
        ASSERT_EQ(bands.load(), 4 * 64) << "round " << round;
    }
}

// An open run: bands readied while the caller records more, then Close.
struct OpenRunCase {
    const char* name;
    std::vector<int> readied;  // counts given to Ready, in turn
    int closed;                // the count given to Close
    int done;                  // bands that must each be done once
};

TEST(BandWorkers, OpenRunsDoEveryReadiedAndClosedBandOnceBeforeCloseReturns) {
    const std::vector<OpenRunCase> cases = {
        {"readied one by one", {1, 2, 3, 4, 5, 6, 7}, 9, 9},
        {"readied in steps, some repeated", {3, 3, 8, 20, 20}, 21, 21},
        {"none readied", {}, 12, 12},
        {"a lower count readied later changes nothing", {10, 4}, 10, 10},
        {"closed below what was readied", {10}, 4, 10},
        {"closed empty", {}, 0, 0},
    };
    for (const int threads : {1, 2, 4}) {
        BandWorkers workers(threads);
        for (const OpenRunCase& c : cases) {
            // Many times over, so that helpers late for one run meet the next.
            for (int round = 0; round < 100; ++round) {
                std::vector<std::atomic<int>> done(32);
                workers.Open([&done](int band) { done[static_cast<size_t>(band)].fetch_add(1); });
                for (const int count : c.readied) {
                    workers.Ready(count);
                }
                workers.Close(c.closed);
                for (int band = 0; band < 32; ++band) {
                    ASSERT_EQ(done[static_cast<size_t>(band)].load(), band < c.done ? 1 : 0)
                        << c.name << ", " << threads << " threads, round " << round << ", band " << band;
                }
                // A run of the other kind in between.
                std::atomic<int> bands{0};
                workers.Run(5, [&bands](int) { bands.fetch_add(1); });
                ASSERT_EQ(bands.load(), 5);
            }
        }
    }
}

TEST(BandWorkers, HelpersTakeReadiedBandsBeforeTheRunIsClosed) {
    BandWorkers workers(2);
    std::atomic<int> done{0};
    workers.Open([&done](int) { done.fetch_add(1); });
    workers.Ready(3);
    // The caller goes on with other work; the helper does the bands.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(done.load(), 3);
    workers.Close(4);
    EXPECT_EQ(done.load(), 4);
}

TEST(BandWorkers, WorkersDestroyedWithARunOpenStopTheirHelpers) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> bands{0};
        {
            BandWorkers workers(2);
            workers.Open([&bands](int) { bands.fetch_add(1); });
            workers.Ready(16);
        }
        ASSERT_LE(bands.load(), 16) << "round " << round;
    }
}

TEST(BandWorkers, EmptyRunsAndOutOfRangeThreadCountsAreHarmless) {
    BandWorkers none(0);
    EXPECT_EQ(none.Threads(), 1);
    BandWorkers many(99);
    EXPECT_EQ(many.Threads(), BandWorkers::kMaxThreads);
    int calls = 0;
    many.Run(0, [&calls](int) { ++calls; });
    many.Run(-5, [&calls](int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace softd3d
