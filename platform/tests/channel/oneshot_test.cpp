/*
 * Tests the oneshot channel, whose sender is used up by its single send. Coroutines on an
 * io_context write what they receive into a shared OneshotLog, while the sender is moved to
 * another thread that sends or just drops it. The remaining tests call try_receive and
 * blocking_receive directly, without an io_context. Closure is the common ending: it follows a
 * sender dropped unsent, a value already taken, or a send to a dropped receiver.
 */
#include "channel/oneshot.hpp"

#include "channel/describe.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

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

// What a coroutine saw; touched only on the thread running the io_context.
struct OneshotLog {
    std::vector<std::string> outcomes;
    int ticks = 0;
};

asio::awaitable<void> receive_one(OneshotReceiver<std::string> receiver,
                                  std::shared_ptr<OneshotLog> log) {
    ReceiveResult<std::string> value = co_await receiver.receive();
    log->outcomes.push_back(describe(value));
}

// A task that ticks until its shut-down signal fires, the way session tasks stop.
asio::awaitable<void> tick_until_shutdown(OneshotReceiver<std::string> shutdown,
                                          std::shared_ptr<OneshotLog> log) {
    asio::steady_timer tick(co_await asio::this_coro::executor);
    for (;;) {
        // The timer is rearmed on each pass, while the same receiver is awaited again, so a
        // receive cancelled by a tick must leave the receiver usable.
        tick.expires_after(1ms);
        auto outcome = co_await (shutdown.receive() || tick.async_wait(asio::use_awaitable));
        // Index 0 is the receive branch; a value and a closed channel both land here, and both
        // stop the task.
        if (outcome.index() == 0) {
            log->outcomes.push_back(describe(std::get<0>(outcome)));
            co_return;
        }
        ++log->ticks;
    }
}

TEST(OneshotChannel, AValueSentFromAnotherThreadReachesTheAwaitingReceiver) {
    asio::io_context io;
    auto log = std::make_shared<OneshotLog>();
    auto [sender, receiver] = make_oneshot<std::string>();
    asio::co_spawn(io, receive_one(std::move(receiver), log), asio::detached);
    // Runs the coroutine until it waits in receive, so the send has to wake a parked receiver and
    // not merely leave a value for it to find.
    io.poll();
    std::jthread([sender = std::move(sender)]() mutable {
        EXPECT_EQ(describe(std::move(sender).send("ready")), "sent");
    }).join();
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->outcomes.size() == 1; }));
    EXPECT_EQ(log->outcomes[0], "ready");
}

TEST(OneshotChannel, DroppingTheSenderUnsentFiresTheShutdownSignal) {
    asio::io_context io;
    auto log = std::make_shared<OneshotLog>();
    auto [sender, receiver] = make_oneshot<std::string>();
    asio::co_spawn(io, tick_until_shutdown(std::move(receiver), log), asio::detached);
    // Three ticks mean that three receives have already lost their race before the signal is
    // given.
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->ticks >= 3; }));
    // The empty body never sends; destroying the closure drops the sender, and that alone is the
    // signal.
    std::jthread([sender = std::move(sender)] {}).join();
    ASSERT_TRUE(run_until(io, 5s, [&] { return log->outcomes.size() == 1; }));
    EXPECT_EQ(log->outcomes[0], "channel closed");
}

TEST(OneshotChannel, TheValueIsTakenOnce) {
    auto [sender, receiver] = make_oneshot<std::string>();
    EXPECT_EQ(describe(receiver.try_receive()), "channel empty");
    ASSERT_TRUE(std::move(sender).send("once"));
    EXPECT_EQ(describe(receiver.try_receive()), "once");
    // Once the value is gone the answer is closed, not empty, so the blocking call below returns
    // at once instead of waiting for good.
    EXPECT_EQ(describe(receiver.try_receive()), "channel closed");
    EXPECT_EQ(describe(receiver.blocking_receive()), "channel closed");
}

TEST(OneshotChannel, BlockingReceiveWaitsForTheSendingThread) {
    auto [sender, receiver] = make_oneshot<std::string>();
    std::jthread producer(
        [sender = std::move(sender)]() mutable { ASSERT_TRUE(std::move(sender).send("late")); });
    // The send may come before or after this call starts to wait, and both orders must give the
    // value.
    EXPECT_EQ(describe(receiver.blocking_receive()), "late");
}

TEST(OneshotChannel, SendToADroppedReceiverHandsTheValueBack) {
    auto [sender, receiver] = make_oneshot<std::string>();
    { auto dropped = std::move(receiver); }
    SendResult<std::string> refused = std::move(sender).send("unwanted");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, ChannelError::closed());
    EXPECT_EQ(refused.error().value, "unwanted");
}

} // namespace
} // namespace tarvex_platform::channel
