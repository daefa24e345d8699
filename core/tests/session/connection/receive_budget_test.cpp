#include "session/connection/receive_budget.hpp"

#include "testing/run_until.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace tarvex_core::session::connection {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr std::size_t kLimit = 100;

TEST(ReceiveBudget, HoldsCountUntilDroppedOrGivenBackInPart) {
    asio::io_context io;
    const auto budget = ReceiveBudget::make(io.get_executor(), kLimit);
    std::optional<ReceiveBudget::Hold> first = budget->take(60);
    EXPECT_FALSE(budget->exhausted());
    // What was received is taken even past the limit.
    ReceiveBudget::Hold second = budget->take(60);
    EXPECT_EQ(budget->held(), 120u);
    EXPECT_TRUE(budget->exhausted());
    second.give_back(30);
    EXPECT_EQ(second.bytes(), 30u);
    EXPECT_FALSE(budget->exhausted());
    // Giving back more than the share gives back the share.
    second.give_back(1000);
    EXPECT_EQ(budget->held(), 60u);
    ReceiveBudget::Hold moved = std::move(*first);
    first.reset();
    EXPECT_EQ(budget->held(), 60u);
    moved = ReceiveBudget::Hold();
    EXPECT_EQ(budget->held(), 0u);
}

// The wait ends once another thread gives back enough, and not before; a wait that loses a
// race ends without taking anything.
TEST(ReceiveBudget, AWaitForRoomEndsWhenTheHoldIsGivenBack) {
    asio::io_context io;
    const auto budget = ReceiveBudget::make(io.get_executor(), kLimit);
    bool room = false;
    asio::co_spawn(io, budget->wait_for_room(), [&](std::exception_ptr) { room = true; });
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return room; }));

    std::optional<ReceiveBudget::Hold> held = budget->take(kLimit);
    room = false;
    asio::co_spawn(io, budget->wait_for_room(), [&](std::exception_ptr) { room = true; });
    bool timer_fired = false;
    asio::steady_timer marker(io, 10ms);
    marker.async_wait([&](boost::system::error_code) { timer_fired = true; });
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return timer_fired; }));
    EXPECT_FALSE(room);
    std::thread([&] { held.reset(); }).join();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return room; }));

    using namespace asio::experimental::awaitable_operators;
    held = budget->take(kLimit);
    std::optional<std::size_t> winner;
    asio::co_spawn(
        io,
        [](std::shared_ptr<ReceiveBudget> waited) -> asio::awaitable<std::size_t> {
            asio::steady_timer deadline(co_await asio::this_coro::executor, 1ms);
            auto first = co_await (waited->wait_for_room() ||
                                   deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
            co_return first.index();
        }(budget),
        [&](std::exception_ptr, std::size_t index) { winner = index; });
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return winner.has_value(); }));
    EXPECT_EQ(*winner, 1u);
    held.reset();
    io.poll();
    EXPECT_EQ(budget->held(), 0u);
}

// The connection reads its next chunk once the runtime has processed the last: the wait ends
// at once when nothing is held, once every share is given back (here or on another thread), and
// early at a nudge; a share given back in part, or taken again, keeps it waiting.
TEST(ReceiveBudget, AWaitUntilProcessedEndsOnceEverythingIsGivenBackOrAtANudge) {
    asio::io_context io;
    const auto budget = ReceiveBudget::make(io.get_executor(), kLimit);
    int ended = 0;
    const auto start_wait = [&] {
        asio::co_spawn(io, budget->wait_until_processed(), [&](std::exception_ptr) { ++ended; });
    };
    const auto settle = [&] {
        bool marked = false;
        asio::steady_timer marker(io, 10ms);
        marker.async_wait([&](boost::system::error_code) { marked = true; });
        ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return marked; }));
    };

    start_wait();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return ended == 1; }));

    ReceiveBudget::Hold first = budget->take(10);
    std::optional<ReceiveBudget::Hold> second = budget->take(20);
    start_wait();
    settle();
    first.give_back(4);
    first = ReceiveBudget::Hold();
    settle();
    EXPECT_EQ(ended, 1);
    std::thread([&] { second.reset(); }).join();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return ended == 2; }));

    ReceiveBudget::Hold third = budget->take(5);
    start_wait();
    settle();
    EXPECT_EQ(ended, 2);
    budget->nudge();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return ended == 3; }));
    EXPECT_EQ(budget->held(), 5u);
    // A nudge with nobody waiting is not kept for the next wait.
    budget->nudge();
    start_wait();
    settle();
    EXPECT_EQ(ended, 3);
    third = ReceiveBudget::Hold();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return ended == 4; }));
}

} // namespace
} // namespace tarvex_core::session::connection
