#include "sessions/widget_stream.hpp"

#include "subscription/queue_outlet.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace subscription = tarvex_toolkit::subscription;
using namespace std::chrono_literals;

TEST(ScriptWidgetStream, ChangesWhileTheGuiIsBehindFoldIntoOneAndClosingEndsIt) {
    boost::asio::io_context io;
    WidgetVersion version = make_widget_version();
    const auto recipes = script_widget_subscription(6, version).recipes();
    ASSERT_EQ(recipes.size(), 1U);
    EXPECT_NE(recipes[0].identity,
              script_widget_subscription(6, make_widget_version()).recipes()[0].identity);
    std::deque<tarvex_toolkit::element::AnyMessage> arrived;
    const auto seen = [&arrived] {
        std::vector<SessionId> ids;
        for (const auto& message : arrived)
            ids.push_back(std::any_cast<SessionId>(message));
        return ids;
    };
    bool ended = false;
    boost::asio::co_spawn(io,
                          std::get<subscription::Stream>(recipes[0].source)
                              .run(std::make_shared<subscription::detail::QueueOutlet>(arrived)),
                          [&](const std::exception_ptr&) { ended = true; });
    io.poll();
    EXPECT_TRUE(arrived.empty());

    for (std::uint64_t change = 1; change <= 10; ++change)
        version->send(change);
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return !arrived.empty(); }));
    io.poll();
    EXPECT_EQ(seen(), std::vector<SessionId>{6});

    version.reset();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return ended; }));
    EXPECT_EQ(arrived.size(), 1U);
}

} // namespace
} // namespace tarvex_ui::sessions
