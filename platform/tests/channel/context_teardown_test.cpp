// Destroying an io_context while a coroutine waits on a channel must not touch what the
// io_context already tore down. The teardown order is what makes it hard: the context abandons
// the parked receive, but the waiting coroutine's frame is only destroyed later, after frames
// abandoned before it, and one of those may hold the sender and wake the receiver as it goes.

#include "channel/oneshot.hpp"
#include "channel/unbounded.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_platform::channel {
namespace {

namespace asio = boost::asio;

// A receiver's waiting coroutine and the matching sender, handed over as one opaque holder so
// every channel kind fits one table.
struct Pair {
    std::function<asio::awaitable<void>()> receive;
    std::shared_ptr<void> sender;
};

struct TeardownCase {
    std::string name;
    std::function<Pair()> make;
};

template <typename Sender, typename Receiver> Pair hold(std::pair<Sender, Receiver> ends) {
    auto receiver = std::make_shared<Receiver>(std::move(ends.second));
    return {[receiver]() -> asio::awaitable<void> { (void)co_await receiver->receive(); },
            std::make_shared<Sender>(std::move(ends.first))};
}

class ContextTeardown : public testing::TestWithParam<TeardownCase> {};

TEST_P(ContextTeardown, ASenderDroppedByAQueuedFrameDoesNotWakeTheAbandonedReceive) {
    Pair pair = GetParam().make();
    std::optional<asio::io_context> context(std::in_place);
    asio::co_spawn(*context, pair.receive(), asio::detached);
    context->poll(); // the receiver is now parked
    ASSERT_FALSE(context->stopped());

    // A sender held by a frame waiting on a timer set up after the receiver parked: the context
    // abandons the timer's wait first, so this frame is destroyed before the receiver's.
    asio::co_spawn(
        *context,
        [sender = std::move(pair.sender)]() -> asio::awaitable<void> {
            asio::steady_timer never(co_await asio::this_coro::executor,
                                     asio::steady_timer::time_point::max());
            co_await never.async_wait(asio::use_awaitable);
        },
        asio::detached);
    context->poll();
    context.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Channels, ContextTeardown,
    testing::Values(TeardownCase{"oneshot", [] { return hold(make_oneshot<int>()); }},
                    TeardownCase{"unbounded", [] { return hold(make_unbounded<int>()); }}),
    [](const testing::TestParamInfo<TeardownCase>& info) { return info.param.name; });

} // namespace
} // namespace tarvex_platform::channel
