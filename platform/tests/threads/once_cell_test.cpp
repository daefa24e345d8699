#include "threads/once_cell.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_platform::threads {
namespace {

TEST(OnceCell, KeepsTheFirstValue) {
    OnceCell<std::string> cell;
    EXPECT_EQ(cell.get(), nullptr);
    EXPECT_TRUE(cell.set("first"));
    EXPECT_FALSE(cell.set("second"));
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ(*cell.get(), "first");
}

TEST(OnceCell, ExactlyOneOfManyConcurrentSettersWins) {
    constexpr int kThreads = 8;
    OnceCell<int> cell;
    std::atomic<int> winners{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            if (cell.set(i)) winners.fetch_add(1);
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(winners.load(), 1);
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_GE(*cell.get(), 0);
    EXPECT_LT(*cell.get(), kThreads);
}

} // namespace
} // namespace tarvex_platform::threads
