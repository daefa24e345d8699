// A receive that loses an `||` race must take nothing, even when its message arrives in the
// same turn of the io_context as the winner. These races run on a real io_context, with the
// message sent from the io_context's own thread and from another thread.

#include "channel/unbounded.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace tarvex_platform::channel {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;

constexpr int kRounds = 2000;

struct RaceResult {
    std::vector<int> received;
    int timer_won = 0;
    bool done = false;
};

std::vector<int> numbers(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

// Each receive races a timer that is already due; the message of the round is posted so that
// it arrives while both are pending. Whatever is left after the last round is drained.
asio::awaitable<void> race_with_posted_sends(UnboundedSender<int> sender,
                                             MpscReceiver<int> receiver,
                                             std::shared_ptr<RaceResult> out) {
    const auto executor = co_await asio::this_coro::executor;
    for (int round = 0; round < kRounds; ++round) {
        asio::steady_timer due(executor, std::chrono::steady_clock::now());
        asio::post(executor, [&sender, round] { (void)sender.send(round); });
        auto won = co_await (receiver.receive() || due.async_wait(asio::use_awaitable));
        if (won.index() == 0) {
            out->received.push_back(*std::get<0>(won));
        } else {
            ++out->timer_won;
        }
    }
    while (auto rest = receiver.try_receive())
        out->received.push_back(*rest);
    out->done = true;
}

// Receives, each racing an already-due timer, until `count` messages came; a lost message
// would keep this waiting until the test's deadline.
asio::awaitable<void> race_until_all_arrived(MpscReceiver<int> receiver, int count,
                                             std::shared_ptr<RaceResult> out) {
    const auto executor = co_await asio::this_coro::executor;
    while (static_cast<int>(out->received.size()) < count) {
        asio::steady_timer due(executor, std::chrono::steady_clock::now());
        auto won = co_await (receiver.receive() || due.async_wait(asio::use_awaitable));
        if (won.index() == 0) {
            out->received.push_back(*std::get<0>(won));
        } else {
            ++out->timer_won;
        }
    }
    out->done = true;
}

TEST(CancelledReceive, TakesNothingWhenItsMessageArrivesInTheSameTurn) {
    asio::io_context io(1);
    auto [sender, receiver] = make_unbounded<int>();
    auto result = std::make_shared<RaceResult>();
    asio::co_spawn(io, race_with_posted_sends(std::move(sender), std::move(receiver), result),
                   asio::detached);
    ASSERT_TRUE(tarvex_testing::run_until(io, 20s, [&] { return result->done; }));
    SCOPED_TRACE(testing::Message() << "the timer won " << result->timer_won << " races");
    EXPECT_EQ(result->received, numbers(kRounds));
}

TEST(CancelledReceive, TakesNothingWhileAnotherThreadSends) {
    asio::io_context io(1);
    auto [sender, receiver] = make_unbounded<int>();
    auto result = std::make_shared<RaceResult>();
    asio::co_spawn(io, race_until_all_arrived(std::move(receiver), kRounds, result),
                   asio::detached);
    std::jthread producer([sender = std::move(sender)] {
        for (int i = 0; i < kRounds; ++i)
            (void)sender.send(i);
    });
    ASSERT_TRUE(tarvex_testing::run_until(io, 20s, [&] { return result->done; }));
    SCOPED_TRACE(testing::Message() << "the timer won " << result->timer_won << " races");
    EXPECT_EQ(result->received, numbers(kRounds));
}

} // namespace
} // namespace tarvex_platform::channel
