// RecordFollowers has every part of every item of a record done once, in
// the items' order within each part, the helpers' while the record is
// still being made, and all of them before Drain returns.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/d3d8/RecordFollowers.h"

namespace softd3d {
namespace {

TEST(RecordFollowers, EveryPartOfEveryItemIsDoneOnceInOrderBeforeDrainReturns) {
    for (const int threads : {1, 2, 4}) {
        // Per part, the items done in the current record, in the order done.
        std::vector<std::vector<uint32_t>> done(static_cast<size_t>(threads));
        RecordFollowers followers(threads, [&done](int part, uint32_t item) {
            done[static_cast<size_t>(part)].push_back(item);
        });
        ASSERT_EQ(followers.Threads(), threads);
        std::vector<double> seconds;
        // Records of different lengths one after another, published an
        // item or a few at a time, the way frames follow each other.
        for (uint32_t record = 0; record < 200; ++record) {
            const uint32_t items = record % 9 == 0 ? 0 : 1 + record % 37;
            for (uint32_t published = 1; published <= items; published += 1 + record % 3) {
                followers.Publish(published);
            }
            followers.Publish(items);
            followers.Drain(seconds);
            ASSERT_EQ(seconds.size(), static_cast<size_t>(threads));
            for (int part = 0; part < threads; ++part) {
                std::vector<uint32_t> expected(items);
                for (uint32_t i = 0; i < items; ++i) {
                    expected[i] = i;
                }
                ASSERT_EQ(done[static_cast<size_t>(part)], expected)
                    << threads << " threads, record " << record << ", part " << part;
                done[static_cast<size_t>(part)].clear();
            }
        }
    }
}

TEST(RecordFollowers, HelpersDrawPublishedItemsBeforeDrain) {
    std::atomic<int> helperItems{0};
    RecordFollowers followers(2, [&helperItems](int part, uint32_t) {
        if (part != 0) {
            helperItems.fetch_add(1);
        }
    });
    followers.Publish(3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (helperItems.load() < 3 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    EXPECT_EQ(helperItems.load(), 3) << "the helper waited for Drain";
    std::vector<double> seconds;
    followers.Drain(seconds);
    EXPECT_EQ(helperItems.load(), 3);
}

TEST(RecordFollowers, FollowersDestroyedWhileHelpersWorkStopThem) {
    // Destroyed right after publishing (helpers busy) or after a drain
    // (helpers asleep or watching): the destructor must return either way.
    for (int round = 0; round < 300; ++round) {
        RecordFollowers followers(2, [](int, uint32_t) { std::this_thread::yield(); });
        followers.Publish(static_cast<uint32_t>(round % 5));
        if (round % 2 == 0) {
            std::vector<double> seconds;
            followers.Drain(seconds);
        }
    }
}

TEST(RecordFollowers, OutOfRangeThreadCountsAreLimited) {
    RecordFollowers none(0, [](int, uint32_t) {});
    EXPECT_EQ(none.Threads(), 1);
    RecordFollowers many(100, [](int, uint32_t) {});
    EXPECT_EQ(many.Threads(), RecordFollowers::kMaxThreads);
}

}  // namespace
}  // namespace softd3d
