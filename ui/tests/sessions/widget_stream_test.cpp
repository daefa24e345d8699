#include "sessions/widget_stream.hpp"

#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace subscription = tarvex_toolkit::subscription;
using namespace std::chrono_literals;

class Collect final : public subscription::detail::Outlet {
public:
    explicit Collect(std::vector<SessionId>& seen) : seen_(seen) {}
    bool send(tarvex_toolkit::element::AnyMessage message) override {
        seen_.push_back(std::any_cast<SessionId>(std::move(message)));
        return true;
    }

private:
    std::vector<SessionId>& seen_;
};

TEST(ScriptWidgetStream, ChangesWhileTheGuiIsBehindFoldIntoOneAndClosingEndsIt) {
    boost::asio::io_context io;
    WidgetVersion version = make_widget_version();
    const auto recipes = script_widget_subscription(6, version).recipes();
    ASSERT_EQ(recipes.size(), 1U);
    EXPECT_NE(recipes[0].identity,
              script_widget_subscription(6, make_widget_version()).recipes()[0].identity);
    std::vector<SessionId> seen;
    bool ended = false;
    boost::asio::co_spawn(
        io, std::get<subscription::Stream>(recipes[0].source).run(std::make_shared<Collect>(seen)),
        [&](const std::exception_ptr&) { ended = true; });
    io.poll();
    EXPECT_TRUE(seen.empty());

    for (std::uint64_t change = 1; change <= 10; ++change)
        version->send(change);
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return !seen.empty(); }));
    io.poll();
    EXPECT_EQ(seen, std::vector<SessionId>{6});

    version.reset();
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return ended; }));
    EXPECT_EQ(seen.size(), 1U);
}

} // namespace
} // namespace tarvex_ui::sessions
