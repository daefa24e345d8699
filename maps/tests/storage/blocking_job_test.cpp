#include "storage/blocking_job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvex_maps::storage {
namespace {

// Every worker of the pool spreads work of its own at once: none can lend a hand, and each
// still finishes on its own thread instead of waiting for a worker to become free.
TEST(BlockingPool, SpreadWorkRunsEachCallOnceEvenWhenEveryWorkerSpreadsAtOnce) {
    constexpr int kJobs = 8;
    constexpr std::size_t kCalls = 500;
    std::vector<std::vector<std::atomic<int>>> calls;
    for (int job = 0; job < kJobs; ++job)
        calls.emplace_back(kCalls);
    std::vector<std::future<void>> done;
    for (int job = 0; job < kJobs; ++job) {
        auto finished = std::make_shared<std::promise<void>>();
        done.push_back(finished->get_future());
        boost::asio::post(blocking_pool().get_executor(), [&, job, finished] {
            spread_over_pool(kCalls, [&](std::size_t i) { ++calls[job][i]; });
            finished->set_value();
        });
    }
    for (std::future<void>& job : done) {
        ASSERT_EQ(job.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    for (const auto& job : calls) {
        for (const std::atomic<int>& call : job)
            EXPECT_EQ(call, 1);
    }
}

TEST(BlockingPool, AFailingCallIsThrownToTheSpreaderOnceEveryCallHasEnded) {
    std::atomic<int> made = 0;
    EXPECT_THROW(spread_over_pool(10'000,
                                  [&](std::size_t i) {
                                      ++made;
                                      if (i == 17) throw std::runtime_error("broken");
                                      std::this_thread::sleep_for(std::chrono::microseconds(20));
                                  }),
                 std::runtime_error);
    EXPECT_LT(made, 10'000) << "the calls not yet begun are left";
    spread_over_pool(0, [](std::size_t) { FAIL() << "nothing to call"; });
}

} // namespace
} // namespace tarvex_maps::storage
