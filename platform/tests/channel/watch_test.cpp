/*
 * Checks the single-value channel from make_watch through its polling, blocking and awaited
 * receives. The first three tests stay on one thread and use try_changed and blocking_changed; the
 * last two move a receiver into a coroutine on an io_context. That coroutine appends each outcome,
 * as text from describe(), to a shared Seen, and run_until drives the io_context until a condition
 * on Seen holds.
 */
#include "channel/watch.hpp"

#include "channel/describe.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_platform::channel {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;
using tarvex_testing::run_until;

// What a watching coroutine saw; touched only on the thread running the io_context.
struct Seen {
    std::vector<std::string> outcomes;
    bool closed = false;
};

// Both parameters are taken by value, so the coroutine frame owns the receiver and a share of Seen
// after the spawning scope has ended. The text of a failed receive is pushed before closed is set,
// so once closed is true that text is the last entry.
asio::awaitable<void> watch_all(WatchReceiver<int> receiver, std::shared_ptr<Seen> seen) {
    for (;;) {
        ReceiveResult<int> change = co_await receiver.changed();
        seen->outcomes.push_back(describe(change));
        if (!change) {
            seen->closed = true;
            co_return;
        }
    }
}

// Waits for a change once per entry of `patience`, giving up on each after that long.
asio::awaitable<void> watch_with_patience(WatchReceiver<int> receiver,
                                          std::vector<std::chrono::milliseconds> patience,
                                          std::shared_ptr<Seen> seen) {
    asio::steady_timer deadline(co_await asio::this_coro::executor);
    for (std::chrono::milliseconds wait : patience) {
        deadline.expires_after(wait);
        // The first operation to finish cancels the other, and index 0 means that changed() won. A
        // closed channel would also arrive at index 0, because ReceiveResult carries the failure
        // as a value and not as an exception.
        auto outcome = co_await (receiver.changed() || deadline.async_wait(asio::use_awaitable));
        seen->outcomes.push_back(outcome.index() == 0 ? describe(std::get<0>(outcome))
                                                      : "timed out");
    }
}

TEST(WatchChannel, SendsBetweenWaitsCoalesceIntoTheNewestValue) {
    auto [sender, receiver] = make_watch<int>(0);
    // The initial value counts as seen.
    EXPECT_EQ(describe(receiver.try_changed()), "channel empty");
    // No receive happens between the sends, so the next try_changed must report 3 alone, and the
    // one after it nothing.
    sender.send(1);
    sender.send(2);
    sender.send(3);
    EXPECT_EQ(describe(receiver.try_changed()), "3");
    EXPECT_EQ(describe(receiver.try_changed()), "channel empty");
    EXPECT_EQ(receiver.value(), 3);
}

TEST(WatchChannel, ReceiversTrackTheirOwnVersions) {
    auto [sender, first] = make_watch<int>(0);
    sender.send(1);
    WatchReceiver<int> copy = first;                    // has not seen 1 either
    WatchReceiver<int> subscribed = sender.subscribe(); // starts at 1
    // Taking the change through first must not mark it seen for copy, which has to report 1 as
    // well.
    EXPECT_EQ(describe(first.try_changed()), "1");
    EXPECT_EQ(describe(copy.try_changed()), "1");
    EXPECT_EQ(describe(subscribed.try_changed()), "channel empty");
    EXPECT_EQ(subscribed.value(), 1);
}

TEST(WatchChannel, ClosesOnlyAfterTheLastValueWasSeen) {
    std::optional<WatchSender<int>> sender;
    auto [first_sender, receiver] = make_watch<int>(0);
    // The optional lets the test destroy the sender at a chosen point. The moved-from first_sender
    // lives until the end of the test and must not keep the channel open.
    sender.emplace(std::move(first_sender));
    sender->send(1);
    sender.reset();
    // The unseen 1 is still delivered after the sender has gone; only the next call reports the
    // close. On a channel that stayed open, blocking_changed would have nothing to return.
    EXPECT_EQ(describe(receiver.try_changed()), "1");
    EXPECT_EQ(describe(receiver.try_changed()), "channel closed");
    EXPECT_EQ(describe(receiver.blocking_changed()), "channel closed");
}

TEST(WatchChannel, AWatcherWakesForChangesFromAnotherThreadAndAlwaysSeesTheLast) {
    constexpr int kLast = 2000;
    asio::io_context io;
    auto seen = std::make_shared<Seen>();
    {
        auto [sender, receiver] = make_watch<int>(0);
        asio::co_spawn(io, watch_all(std::move(receiver), seen), asio::detached);
        // The lambda owns the only sender, so the channel closes once the thread is done with it,
        // and that is what lets watch_all finish.
        std::jthread writer([sender = std::move(sender)] {
            for (int i = 1; i <= kLast; ++i) {
                sender.send(i);
            }
        });
    }
    ASSERT_TRUE(run_until(io, 10s, [&] { return seen->closed; }));
    // At least one value and the closing entry are needed, or the index size() - 2 below would
    // wrap around.
    ASSERT_GE(seen->outcomes.size(), 2u);
    EXPECT_EQ(seen->outcomes.back(), "channel closed");
    EXPECT_EQ(seen->outcomes[seen->outcomes.size() - 2], std::to_string(kLast));
    std::vector<int> values;
    // The bound i + 1 leaves out the final "channel closed", on which std::stoi would throw.
    for (std::size_t i = 0; i + 1 < seen->outcomes.size(); ++i) {
        values.push_back(std::stoi(seen->outcomes[i]));
    }
    // Coalesced: never the same version twice, never backwards.
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end(), std::greater_equal<int>()),
              values.end());
}

TEST(WatchChannel, AWaitThatTimesOutMarksNothingSeen) {
    asio::io_context io;
    auto seen = std::make_shared<Seen>();
    auto [sender, receiver] = make_watch<int>(0);
    // Nothing is sent during the first wait, so its 5 ms must run out; the second leaves 5 s for
    // the value sent below.
    asio::co_spawn(io, watch_with_patience(std::move(receiver), {5ms, 5s}, seen), asio::detached);
    ASSERT_TRUE(run_until(io, 5s, [&] { return seen->outcomes.size() == 1; }));
    EXPECT_EQ(seen->outcomes[0], "timed out");

    // Sent only after the timeout was recorded, so the 7 must reach the second wait on the same
    // receiver whose first wait was cancelled.
    sender.send(7);
    ASSERT_TRUE(run_until(io, 5s, [&] { return seen->outcomes.size() == 2; }));
    EXPECT_EQ(seen->outcomes[1], "7");
}

} // namespace
} // namespace tarvex_platform::channel
