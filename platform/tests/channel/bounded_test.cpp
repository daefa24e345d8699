/*
 * Tests the bounded channel through its non-blocking, awaiting and blocking sends. The rule behind
 * most expected counts is that a channel holds its capacity plus one spare slot for each sender
 * handle, so capacity 1 with one sending handle takes two messages before the third waits.
 * Coroutines run only while a test drives the io_context, and they report through a shared `Log`
 * that the test reads between runs.
 */
#include "channel/bounded.hpp"

#include "channel/describe.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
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
using tarvex_testing::wait_until;

// What sending or receiving coroutines saw; touched only on the thread running the io_context.
struct Log {
    // One entry per finished send, so a size that stays put shows a send still waiting.
    std::vector<std::string> sends;
    std::vector<int> values;
    // Empty until receiving ends, which lets a test wait for the end.
    std::optional<ChannelError> end;
};

// Parameters are taken by value because the coroutine outlives the call that spawns it. All sends
// use this one handle, and so share one spare slot.
asio::awaitable<void> send_each(BoundedSender<int> sender, std::vector<int> values,
                                std::shared_ptr<Log> log) {
    for (int value : values) {
        log->sends.push_back(describe(co_await sender.send(value)));
    }
}

asio::awaitable<void> receive_all(MpscReceiver<int> receiver, std::shared_ptr<Log> log) {
    for (;;) {
        ReceiveResult<int> message = co_await receiver.receive();
        if (!message) {
            log->end = message.error();
            co_return;
        }
        log->values.push_back(*message);
    }
}

// Gives each send its own 5 ms limit. An attempt that times out is logged and the loop goes on to
// the next value.
asio::awaitable<void> send_each_before_deadline(BoundedSender<int> sender, std::vector<int> values,
                                                std::shared_ptr<Log> log) {
    asio::steady_timer deadline(co_await asio::this_coro::executor);
    for (int value : values) {
        deadline.expires_after(5ms);
        // `||` finishes with the first operation to complete and cancels the other; index 0 means
        // the send won, index 1 the timer.
        auto outcome = co_await (sender.send(value) || deadline.async_wait(asio::use_awaitable));
        log->sends.push_back(outcome.index() == 0 ? describe(std::get<0>(outcome)) : "timed out");
    }
}

TEST(BoundedChannel, TrySendTellsFullFromClosedAndEachSenderHasOneSpareSlot) {
    auto [first, receiver] = make_bounded<int>(2);
    EXPECT_EQ(describe(first.try_send(1)), "sent");
    EXPECT_EQ(describe(first.try_send(2)), "sent");
    EXPECT_EQ(describe(first.try_send(3)), "sent"); // the spare slot
    // A refused send hands the value back with the error, so the caller can keep or retry it.
    SendResult<int> refused = first.try_send(4);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, ChannelError::full());
    EXPECT_EQ(refused.error().value, 4);

    BoundedSender<int> second = first; // a fresh sender brings its own spare slot
    EXPECT_EQ(describe(second.try_send(5)), "sent");
    EXPECT_EQ(describe(second.try_send(6)), "channel full");

    EXPECT_EQ(describe(receiver.try_receive()), "1"); // frees the oldest spare slot: `first`'s
    EXPECT_EQ(describe(second.try_send(6)), "channel full");
    EXPECT_EQ(describe(first.try_send(6)), "sent");

    receiver.close();
    EXPECT_EQ(describe(second.try_send(7)), "channel closed");
    // Closing stops new sends but keeps what is queued: the four accepted messages still come out
    // in order, and only then does the receiver report closed.
    for (std::string_view expected : {"2", "3", "5", "6", "channel closed"}) {
        EXPECT_EQ(describe(receiver.try_receive()), expected);
    }
}

TEST(BoundedChannel, SendWaitsForRoomAndResumesWhenTheReceiverTakesOne) {
    asio::io_context io;
    auto log = std::make_shared<Log>();
    auto [sender, receiver] = make_bounded<int>(1);
    asio::co_spawn(io, send_each(sender, {1, 2, 3}, log), asio::detached);
    // 1 takes the only regular slot and 2 the spare one, so 3 has to wait.
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->sends.size() == 2; }));
    io.poll(); // nothing else to wait for: the third send still does not get through
    EXPECT_EQ(log->sends.size(), 2u);

    EXPECT_EQ(describe(receiver.try_receive()), "1");
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->sends.size() == 3; }));
    EXPECT_EQ(log->sends, (std::vector<std::string>{"sent", "sent", "sent"}));
    EXPECT_EQ(describe(receiver.try_receive()), "2");
    EXPECT_EQ(describe(receiver.try_receive()), "3");
}

TEST(BoundedChannel, BlockingSendersOnThreadsFeedAnAwaitingReceiver) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 1000;
    asio::io_context io;
    auto log = std::make_shared<Log>();
    {
        // The channel's handles live in this inner block. At its end the threads are joined first,
        // dropping their copies, and then `sender` goes, which lets the receiver see the channel
        // close.
        auto [sender, receiver] = make_bounded<int>(8);
        asio::co_spawn(io, receive_all(std::move(receiver), log), asio::detached);
        std::vector<std::jthread> producers;
        for (int p = 0; p < kProducers; ++p) {
            // Each thread captures its own copy of the sender, and with it a spare slot.
            producers.emplace_back([sender, p] {
                for (int i = 0; i < kPerProducer; ++i) {
                    EXPECT_EQ(describe(sender.blocking_send(p * kPerProducer + i)), "sent");
                }
            });
        }
        // The receiver must run while the producers block on the full channel.
        ASSERT_TRUE(run_until(
            io, 10s, [&] { return log->values.size() == std::size_t{kProducers * kPerProducer}; }));
    }
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->end.has_value(); }));
    EXPECT_EQ(*log->end, ChannelError::closed());
    // Values encode their producer: 2007 is message 7 of producer 2. Starting at -1 lets the very
    // first value, 0, pass the strict comparison.
    std::vector<int> last(kProducers, -1);
    for (int value : log->values) {
        int& previous = last[value / kPerProducer];
        // Strictly rising values show that each producer's order is kept and nothing arrives
        // twice. Messages of different producers may interleave freely.
        EXPECT_GT(value, previous);
        previous = value;
    }
}

TEST(BoundedChannel, DroppingTheReceiverReleasesWaitingSendersWithClosed) {
    asio::io_context io;
    auto log = std::make_shared<Log>();
    auto [sender, receiver] = make_bounded<int>(1);
    asio::co_spawn(io, send_each(sender, {1, 2, 3}, log), asio::detached);
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->sends.size() == 2; }));

    std::atomic<int> thread_sends = 0;
    // Written by the thread without a lock, so it may be read only after the join. While the
    // thread runs, the test looks at the atomic counter instead.
    std::vector<SendResult<int>> from_thread;
    std::jthread blocked([&, sender] {
        // The thread's copy brings a fresh spare slot, so 4 gets in although the channel is full
        // for the coroutine; 5 finds no room left.
        for (int value : {4, 5}) {
            from_thread.push_back(sender.blocking_send(value));
            ++thread_sends;
        }
    });
    ASSERT_TRUE(wait_until(5s, [&] { return thread_sends == 1; }));
    io.poll();
    EXPECT_EQ(log->sends.size(), 2u);

    { auto dropped = std::move(receiver); }
    // With the receiver gone, the coroutine's third send ends with an error instead of waiting
    // forever.
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->sends.size() == 3; }));
    EXPECT_EQ(log->sends, (std::vector<std::string>{"sent", "sent", "channel closed"}));
    blocked.join();
    ASSERT_EQ(from_thread.size(), 2u);
    EXPECT_EQ(describe(from_thread[0]), "sent");
    ASSERT_FALSE(from_thread[1]);
    EXPECT_EQ(from_thread[1].error().error, ChannelError::closed());
    // The blocking send also returns the value it could not deliver.
    EXPECT_EQ(from_thread[1].error().value, 5);
}

TEST(BoundedChannel, SendLosingARaceAgainstATimerSendsNothing) {
    asio::io_context io;
    auto log = std::make_shared<Log>();
    auto [sender, receiver] = make_bounded<int>(1);
    // 1 and 2 fill the regular and the spare slot, so 99 can only wait until its timer fires.
    asio::co_spawn(io, send_each_before_deadline(sender, {1, 2, 99}, log), asio::detached);
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->sends.size() == 3; }));
    EXPECT_EQ(log->sends, (std::vector<std::string>{"sent", "sent", "timed out"}));

    EXPECT_EQ(describe(receiver.try_receive()), "1");
    EXPECT_EQ(describe(receiver.try_receive()), "2");
    // Taking 1 and 2 made room, yet 99 does not appear, so the cancelled send left nothing behind.
    // The result is empty, not closed, because `sender` is still alive.
    EXPECT_EQ(describe(receiver.try_receive()), "channel empty");
}

TEST(BoundedChannel, WeakSenderDoesNotKeepTheChannelOpen) {
    auto [sender, receiver] = make_bounded<int>(1);
    WeakBoundedSender<int> weak = sender.downgrade();
    // The upgraded sender is a temporary that dies with this statement, leaving `sender` as the
    // only strong handle.
    ASSERT_TRUE(weak.upgrade());
    { auto dropped = std::move(sender); }
    // The last strong sender is gone, so the weak one can no longer be upgraded, and the empty
    // channel reports closed.
    EXPECT_FALSE(weak.upgrade());
    EXPECT_EQ(describe(receiver.try_receive()), "channel closed");
}

} // namespace
} // namespace tarvex_platform::channel
