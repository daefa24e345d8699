/*
 * Tests the unbounded channel with one receiver and one or more senders, from coroutines, plain
 * threads and direct polling. The receiving coroutines own their receivers and write into a shared
 * Received, whose end field tells run_until that the channel has closed. Most value checks compare
 * against numbers, which exposes a lost, repeated or reordered message in one step. Several tests
 * cancel a receive, by a lost race or a cancellation signal, and then check that the queue still
 * holds what was sent. Closure is expected only after queued messages are drained.
 */
#include "channel/unbounded.hpp"

#include "channel/describe.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tarvex_platform::channel {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using namespace std::chrono_literals;
using tarvex_testing::run_until;

// What a receiving coroutine saw; touched only on the thread running its io_context.
struct Received {
    std::vector<int> values;
    std::optional<ChannelError> end;
    bool resumed_elsewhere = false;
    int timeouts = 0;
};

// The caller passes the id of the thread that will run the io_context, so a resumption on a
// sending thread can be noticed.
asio::awaitable<void> receive_all(MpscReceiver<int> receiver, std::shared_ptr<Received> out,
                                  std::thread::id io_thread) {
    for (;;) {
        ReceiveResult<int> message = co_await receiver.receive();
        // Checked after each await and kept once set, so a single resumption on the wrong thread
        // fails the test.
        if (std::this_thread::get_id() != io_thread) out->resumed_elsewhere = true;
        if (!message) {
            out->end = message.error();
            co_return;
        }
        out->values.push_back(*message);
    }
}

// Each receive races a timer that has already expired, so many of them lose.
asio::awaitable<void> receive_racing_timer(MpscReceiver<int> receiver,
                                           std::shared_ptr<Received> out) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        timer.expires_after(0ms);
        auto outcome = co_await (receiver.receive() || timer.async_wait(asio::use_awaitable));
        // Index 1 means the timer won and the receive was cancelled. Nothing is recorded, so a
        // message taken by that receive would show up as a gap in values.
        if (outcome.index() == 1) {
            ++out->timeouts;
            continue;
        }
        ReceiveResult<int>& message = std::get<0>(outcome);
        if (!message) {
            out->end = message.error();
            co_return;
        }
        out->values.push_back(*message);
    }
}

// Stores any error as the end without looking at its kind, which is what stops the loop in
// receive_either.
void record(Received& out, const ReceiveResult<int>& message) {
    if (message) {
        out.values.push_back(*message);
    } else {
        out.end = message.error();
    }
}

// Races the two receives until both channels are closed; whichever wins, the other branch
// must leave its message queued.
asio::awaitable<void> receive_either(MpscReceiver<int> first, MpscReceiver<int> second,
                                     std::shared_ptr<Received> from_first,
                                     std::shared_ptr<Received> from_second) {
    while (!from_first->end || !from_second->end) {
        // Once one channel has ended only the other is awaited, so the ended one can't keep
        // winning races or be recorded twice.
        if (from_first->end) {
            record(*from_second, co_await second.receive());
        } else if (from_second->end) {
            record(*from_first, co_await first.receive());
        } else {
            auto outcome = co_await (first.receive() || second.receive());
            if (outcome.index() == 0) {
                record(*from_first, std::get<0>(outcome));
            } else {
                record(*from_second, std::get<1>(outcome));
            }
        }
    }
}

std::vector<int> numbers(int count) {
    std::vector<int> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(i);
    }
    return result;
}

TEST(UnboundedChannel, ManyProducerThreadsDeliverEverythingInOrderThenClose) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 2000;
    asio::io_context io;
    auto received = std::make_shared<Received>();
    {
        auto [sender, receiver] = make_unbounded<int>();
        asio::co_spawn(io, receive_all(std::move(receiver), received, std::this_thread::get_id()),
                       asio::detached);
        // Declared last, so it is destroyed first: the producers are joined and their sender
        // copies released, then the original sender goes and the channel closes.
        std::vector<std::jthread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([sender, p] {
                for (int i = 0; i < kPerProducer; ++i) {
                    // Each producer has its own range of 2000, so a value names its sender:
                    // producer 2 sends 4005 as its sixth message, and 4005 / 2000 gives 2 again.
                    EXPECT_EQ(describe(sender.send(p * kPerProducer + i)), "sent");
                }
            });
        }
    }
    ASSERT_TRUE(run_until(io, 10s, [&] { return received->end.has_value(); }));
    EXPECT_EQ(*received->end, ChannelError::closed());
    // Sends come from four other threads, but the coroutine must resume on the thread that runs
    // the io_context.
    EXPECT_FALSE(received->resumed_elsewhere);
    ASSERT_EQ(received->values.size(), std::size_t{kProducers * kPerProducer});
    // Starts at -1 so that producer 0's first value, 0, counts as an increase. Order is checked
    // per producer only, since the threads may interleave freely. With 8000 values in total,
    // strict increase also rules out duplicates.
    std::vector<int> last(kProducers, -1);
    for (int value : received->values) {
        int& previous = last[value / kPerProducer];
        EXPECT_GT(value, previous);
        previous = value;
    }
}

TEST(UnboundedChannel, WeakSenderUpgradesOnlyWhileAStrongSenderLives) {
    auto [sender, receiver] = make_unbounded<int>();
    WeakUnboundedSender<int> weak = sender.downgrade();
    {
        // The upgraded sender is strong and would keep the channel open, so it is confined to this
        // block.
        std::optional<UnboundedSender<int>> upgraded = weak.upgrade();
        ASSERT_TRUE(upgraded);
        EXPECT_EQ(describe(upgraded->send(1)), "sent");
    }
    { auto dropped = std::move(sender); }
    EXPECT_FALSE(weak.upgrade());
    // The message sent through the upgraded sender outlives all the senders; closed is reported
    // only once the queue is empty.
    EXPECT_EQ(describe(receiver.try_receive()), "1");
    EXPECT_EQ(describe(receiver.try_receive()), "channel closed");
}

TEST(UnboundedChannel, CloseRefusesSendsButLetsTheQueueDrain) {
    auto [sender, receiver] = make_unbounded<int>();
    EXPECT_EQ(describe(receiver.try_receive()), "channel empty");
    ASSERT_TRUE(sender.send(1));
    ASSERT_TRUE(sender.send(2));
    // Closing from the receiving side refuses 3 and hands it back, but 1 and 2 were accepted
    // earlier and must still come out in order.
    receiver.close();
    SendResult<int> refused = sender.send(3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, ChannelError::closed());
    EXPECT_EQ(refused.error().value, 3);
    EXPECT_EQ(describe(receiver.try_receive()), "1");
    EXPECT_EQ(describe(receiver.try_receive()), "2");
    EXPECT_EQ(describe(receiver.try_receive()), "channel closed");
}

TEST(UnboundedChannel, SendToADroppedReceiverHandsTheValueBack) {
    // A move-only value shows that a refused send moves the value back to the caller, as no copy
    // could be made.
    auto [sender, receiver] = make_unbounded<std::unique_ptr<int>>();
    { auto dropped = std::move(receiver); }
    SendResult<std::unique_ptr<int>> refused = sender.send(std::make_unique<int>(5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, ChannelError::closed());
    ASSERT_NE(refused.error().value, nullptr);
    EXPECT_EQ(*refused.error().value, 5);
}

TEST(UnboundedChannel, ReceivesLosingARaceAgainstATimerTakeNothing) {
    constexpr int kCount = 3000;
    asio::io_context io;
    auto received = std::make_shared<Received>();
    auto [sender, receiver] = make_unbounded<int>();
    asio::co_spawn(io, receive_racing_timer(std::move(receiver), received), asio::detached);
    // Waits for a timer win before any message exists, so at least one receive has been cancelled
    // by the time the producer starts.
    ASSERT_TRUE(run_until(io, 5s, [&] { return received->timeouts > 0; }));

    // The closure holds the only sender, so the channel closes when the thread finishes, and that
    // sets end.
    std::jthread producer([sender = std::move(sender)] {
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(sender.send(i));
        }
    });
    ASSERT_TRUE(run_until(io, 10s, [&] { return received->end.has_value(); }));
    EXPECT_EQ(received->values, numbers(kCount));
}

TEST(UnboundedChannel, ReceiveLosingARaceToAnotherReadyReceiveTakesNothing) {
    constexpr int kCount = 50;
    asio::io_context io;
    auto from_first = std::make_shared<Received>();
    auto from_second = std::make_shared<Received>();
    {
        auto [first_sender, first] = make_unbounded<int>();
        auto [second_sender, second] = make_unbounded<int>();
        // Both queues are filled before the coroutine runs, so both branches can be ready in the
        // same race, and the loser must give nothing up.
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(first_sender.send(i));
            ASSERT_TRUE(second_sender.send(i));
        }
        asio::co_spawn(io,
                       receive_either(std::move(first), std::move(second), from_first, from_second),
                       asio::detached);
    }
    ASSERT_TRUE(run_until(io, 5s, [&] { return from_first->end && from_second->end; }));
    EXPECT_EQ(from_first->values, numbers(kCount));
    EXPECT_EQ(from_second->values, numbers(kCount));
}

TEST(UnboundedChannel, ACancelledReceiveThrowsOperationAbortedAndLeavesTheQueueAlone) {
    asio::io_context io;
    auto [sender, receiver] = make_unbounded<int>();
    asio::cancellation_signal cancel;
    std::optional<boost::system::error_code> failure;
    // The receiver stays with the test instead of moving into a coroutine, so it can be polled
    // again after the cancellation.
    asio::co_spawn(io, receiver.receive(),
                   asio::bind_cancellation_slot(
                       cancel.slot(), [&](std::exception_ptr thrown, ReceiveResult<int>) {
                           try {
                               if (thrown) std::rethrow_exception(thrown);
                               // A receive that completes normally stores a default error code, so
                               // the test fails on the comparison below and not by running out of
                               // time.
                               failure.emplace();
                           } catch (const boost::system::system_error& error) {
                               failure = error.code();
                           }
                       }));
    // Starts the receive and leaves it waiting, so that the signal cancels a pending operation.
    io.poll();
    cancel.emit(asio::cancellation_type::terminal);
    ASSERT_TRUE(run_until(io, 5s, [&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, asio::error::operation_aborted);

    // Sent after the cancellation, this message must reach the next poll; an abandoned wait that
    // still counted as the receiver could swallow it.
    ASSERT_TRUE(sender.send(1));
    EXPECT_EQ(describe(receiver.try_receive()), "1");
}

TEST(UnboundedChannel, BlockingReceiveServesAPlainThread) {
    constexpr int kCount = 500;
    auto [sender, receiver] = make_unbounded<int>();
    std::vector<int> values;
    std::optional<ChannelError> end;
    // The thread owns the receiver but writes values and end by reference, so the test may read
    // them only after the join.
    std::jthread consumer([&, receiver = std::move(receiver)]() mutable {
        for (;;) {
            ReceiveResult<int> message = receiver.blocking_receive();
            if (!message) {
                end = message.error();
                return;
            }
            values.push_back(*message);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(sender.send(i));
    }
    { auto dropped = std::move(sender); }
    // The sender must be dropped before this join: the consumer leaves its loop only on an error,
    // and would otherwise block on an empty queue forever.
    consumer.join();
    EXPECT_EQ(values, numbers(kCount));
    EXPECT_EQ(end, ChannelError::closed());
}

TEST(UnboundedChannel, ShuttingDownTheIoContextMidReceiveDropsTheReceiver) {
    auto [sender, receiver] = make_unbounded<int>();
    auto received = std::make_shared<Received>();
    {
        asio::io_context io;
        asio::co_spawn(io, receive_all(std::move(receiver), received, std::this_thread::get_id()),
                       asio::detached);
        io.poll();
        ASSERT_TRUE(sender.send(1));
        io.poll();
        // Shows that the coroutine took the first message and went back to waiting, so the
        // io_context is destroyed in the middle of a receive.
        ASSERT_EQ(received->values, std::vector<int>{1});
    }
    // Destroying the io_context destroyed the coroutine frame and the receiver it owned, so this
    // send is refused although the sender is intact.
    EXPECT_EQ(describe(sender.send(2)), "channel closed");
    // The frame was destroyed without being resumed, so the coroutine never recorded an end.
    EXPECT_FALSE(received->end);
}

} // namespace
} // namespace tarvex_platform::channel
