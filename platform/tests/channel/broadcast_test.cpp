/*
 * Tests the broadcast channel through two receive loops. Drain polls a receiver on the test's own
 * thread and turns each outcome into text, so one expected list states values, losses and the
 * stopping reason in order. The coroutine receive_all awaits messages on an io_context and stores
 * them in a shared Received. Both loops treat a lag report as one more step and stop at another
 * error, so receivers must outlive their lag but not their channel. The last test sends from a
 * second thread and checks the records after run_until.
 */
#include "channel/broadcast.hpp"

#include "channel/describe.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex_platform::channel {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using tarvex_testing::run_until;

// What one receiving coroutine saw; touched only on the thread running the io_context.
struct Received {
    std::vector<int> values;
    std::uint64_t skipped = 0;
    // Stays empty until an error other than a lag arrives, so the tests can wait on it as the sign
    // of completion.
    std::optional<ChannelError> end;
};

// Takes the receiver by value so the coroutine frame owns the subscription until it finishes.
asio::awaitable<void> receive_all(BroadcastReceiver<int> receiver, std::shared_ptr<Received> out) {
    for (;;) {
        ReceiveResult<int> message = co_await receiver.receive();
        if (message) {
            out->values.push_back(*message);
        } else if (message.error().kind == ChannelError::Kind::Lagged) {
            out->skipped += message.error().skipped;
        } else {
            out->end = message.error();
            co_return;
        }
    }
}

// Takes a reference so a test can drain the same receiver again later. The last text is the reason
// for stopping, either empty or closed.
std::vector<std::string> drain(BroadcastReceiver<int>& receiver) {
    std::vector<std::string> outcomes;
    for (;;) {
        ReceiveResult<int> message = receiver.try_receive();
        outcomes.push_back(describe(message));
        if (!message && message.error().kind != ChannelError::Kind::Lagged) return outcomes;
    }
}

TEST(BroadcastChannel, EveryReceiverSeesEveryMessageSentAfterItSubscribed) {
    std::optional<BroadcastSender<int>> sender;
    auto [first_sender, early] = make_broadcast<int>(16);
    sender.emplace(std::move(first_sender));
    ASSERT_TRUE(sender->send(1));
    BroadcastReceiver<int> late = sender->subscribe();
    ASSERT_TRUE(sender->send(2));
    ASSERT_TRUE(sender->send(3));
    EXPECT_EQ(drain(early), (std::vector<std::string>{"1", "2", "3", "channel empty"}));
    EXPECT_EQ(drain(late), (std::vector<std::string>{"2", "3", "channel empty"}));

    ASSERT_TRUE(sender->send(4));
    // The moved-from first_sender is still in scope, yet destroying this one closes the channel.
    // Both receivers get the queued 4 before they see the closure.
    sender.reset();
    EXPECT_EQ(drain(early), (std::vector<std::string>{"4", "channel closed"}));
    EXPECT_EQ(drain(late), (std::vector<std::string>{"4", "channel closed"}));
}

TEST(BroadcastChannel, ALaggingReceiverLosesTheOldestThenGoesOn) {
    auto [sender, lagging] = make_broadcast<int>(4);
    BroadcastReceiver<int> keeping_up = sender.subscribe();
    std::vector<std::string> seen_by_keeping_up;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(sender.send(i));
        seen_by_keeping_up.push_back(describe(keeping_up.try_receive()));
    }
    EXPECT_EQ(seen_by_keeping_up,
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // Ten sends into a capacity of 4 push out 0 to 5, so the first poll reports a lag of 6 and the
    // next four return 6 to 9.
    EXPECT_EQ(drain(lagging), (std::vector<std::string>{"channel lagged by 6", "6", "7", "8", "9",
                                                        "channel empty"}));
}

TEST(BroadcastChannel, SendWithoutReceiversFailsAndKeepsNothing) {
    auto [sender, receiver] = make_broadcast<int>(4);
    { auto dropped = std::move(receiver); }
    SendResult<int> refused = sender.send(1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, ChannelError::closed());
    EXPECT_EQ(refused.error().value, 1);

    // A receiver subscribed after the refusal must see only 2; a 1 here would mean the refused
    // send had been stored.
    BroadcastReceiver<int> later = sender.subscribe();
    ASSERT_TRUE(sender.send(2));
    EXPECT_EQ(drain(later), (std::vector<std::string>{"2", "channel empty"}));
}

TEST(BroadcastChannel, ReceiverCountFollowsSubscriptionsAndDrops) {
    auto [sender, first] = make_broadcast<int>(4);
    const BroadcastSender<int> copy = sender;
    EXPECT_EQ(copy.receiver_count(), 1u);
    std::optional<BroadcastReceiver<int>> second = sender.subscribe();
    EXPECT_EQ(sender.receiver_count(), 2u);
    BroadcastReceiver<int> moved = std::move(*second);
    second.reset();
    EXPECT_EQ(sender.receiver_count(), 2u); // a moved-from receiver holds no subscription
    { auto dropped = std::move(first); }
    { auto dropped = std::move(moved); }
    EXPECT_EQ(copy.receiver_count(), 0u);
}

TEST(BroadcastChannel, AwaitingReceiversGetAnOrderedStreamFromAnotherThread) {
    constexpr int kCount = 5000;
    asio::io_context io;
    auto first = std::make_shared<Received>();
    auto second = std::make_shared<Received>();
    {
        // Leaving this block joins the producer and destroys the last sender, without which
        // neither coroutine would ever see the channel close.
        auto [sender, receiver] = make_broadcast<int>(256);
        // Both subscriptions exist before the producer starts, so each receiver must account for
        // all 5000 numbers, for example 256 received plus 4744 skipped.
        asio::co_spawn(io, receive_all(sender.subscribe(), second), asio::detached);
        asio::co_spawn(io, receive_all(std::move(receiver), first), asio::detached);
        std::jthread producer([sender = std::move(sender)] {
            for (int i = 0; i < kCount; ++i) {
                ASSERT_TRUE(sender.send(i));
            }
        });
    }
    ASSERT_TRUE(run_until(io, 10s, [&] { return first->end && second->end; }));
    for (const auto& received : {first, second}) {
        EXPECT_EQ(*received->end, ChannelError::closed());
        // A fast producer may overrun the capacity; the loss is then reported, never silent.
        EXPECT_EQ(received->values.size() + received->skipped, std::size_t{kCount});
        // Sorted with no equal neighbours means strictly increasing, which rules out repeats and
        // reordering but allows the gaps a lag leaves.
        EXPECT_TRUE(std::is_sorted(received->values.begin(), received->values.end()));
        EXPECT_EQ(std::adjacent_find(received->values.begin(), received->values.end()),
                  received->values.end());
        // Lag discards the oldest messages, so the final number must arrive however much was lost.
        EXPECT_EQ(received->values.back(), kCount - 1);
    }
}

} // namespace
} // namespace tarvex_platform::channel
