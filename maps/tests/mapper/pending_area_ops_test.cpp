/*
 * Exercises a counter of queued operations per area, first alone, then with wakes that run when an
 * area settles, and last from several threads at once. Each raise is meant to be paired with a
 * later lower, and a wake fires inside the lower that brings its area to 0.
 */
#include "mapper/pending_area_ops.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

// Ids made here differ only in their last byte.
map::AreaId area(std::uint8_t last) {
    map::AreaId id;
    id.bytes[15] = last;
    return id;
}

TEST(PendingAreaOps, CountsQueuedOperationsPerArea) {
    PendingAreaOps pending;
    EXPECT_EQ(pending.count(area(1)), 0U);
    pending.raise(area(1));
    EXPECT_EQ(pending.count(area(1)), 1U);
    EXPECT_EQ(pending.count(area(2)), 0U);
    pending.raise(area(1));
    pending.lower(area(1));
    pending.lower(area(1));
    EXPECT_EQ(pending.count(area(1)), 0U);
    // Lowering an area without operations leaves it at 0 rather than wrapping.
    pending.lower(area(1));
    EXPECT_EQ(pending.count(area(1)), 0U);
    pending.raise(area(1));
    EXPECT_EQ(pending.count(area(1)), 1U);
}

TEST(PendingAreaOps, AWakeComesOnceWhenItsAreaReachesZero) {
    PendingAreaOps pending;
    int woken = 0;
    // Nothing queued: nothing to wait for, and the wake is not kept.
    EXPECT_FALSE(pending.call_when_settled(area(1), [&woken] { ++woken; }));
    pending.raise(area(1));
    pending.raise(area(1));
    pending.raise(area(2));
    EXPECT_TRUE(pending.call_when_settled(area(1), [&woken] { ++woken; }));
    // Area 1 still has one operation and area 2 settles, and neither may set off the wake.
    pending.lower(area(1));
    pending.lower(area(2));
    EXPECT_EQ(woken, 0);
    pending.lower(area(1));
    EXPECT_EQ(woken, 1);
    // Queued again and settled again: the wake was used up.
    pending.raise(area(1));
    pending.lower(area(1));
    EXPECT_EQ(woken, 1);
}

TEST(PendingAreaOps, ThreadsRaisingAndLoweringTogetherEndAtZero) {
    PendingAreaOps pending;
    constexpr int kThreads = 4;
    constexpr int kOperations = 20'000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pending, t] {
            for (int i = 0; i < kOperations; ++i) {
                // Threads 0 and 2 share area 0, threads 1 and 3 share area 1, so updates of one
                // count really collide.
                pending.raise(area(static_cast<std::uint8_t>(t % 2)));
                pending.lower(area(static_cast<std::uint8_t>(t % 2)));
            }
            // Never lowered: the four raises must add up to exactly 4, which a lost update would
            // break.
            pending.raise(area(9));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(pending.count(area(0)), 0U);
    EXPECT_EQ(pending.count(area(1)), 0U);
    EXPECT_EQ(pending.count(area(9)), static_cast<std::uint64_t>(kThreads));
}

} // namespace
} // namespace tarvex_maps::mapper
