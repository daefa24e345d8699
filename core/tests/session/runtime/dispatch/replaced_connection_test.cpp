#include "dispatch_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using testing_support::shown;

using ::testing::ElementsAre;
using ::testing::StartsWith;

class ReplacedConnectionTest : public DispatchHarness {};

TEST_F(ReplacedConnectionTest, ItsDisconnectedEchoIsDroppedWithItsOtherActions) {
    ASSERT_TRUE(connect());
    tarvex_testing::MudServer second(io_);
    (void)dispatch(action::Connect{
        .host = SharedText("127.0.0.1"), .masks = {}, .on_connect = {}, .port = second.port()});
    ASSERT_TRUE(run_session_until(
        [&] { return server_.client_closed() && second.has_client() && state_.connected; }));

    const std::string first_target = "127.0.0.1:" + std::to_string(server_.port());
    const std::string second_target = "127.0.0.1:" + std::to_string(second.port());
    EXPECT_THAT(shown(state_.output.pending()),
                ElementsAre("Connecting to " + first_target + "...", "Connected.",
                            "Connecting to " + second_target + "...", "Connected."));
    for (const SessionEvent& event : events())
        EXPECT_FALSE(std::holds_alternative<event::Disconnected>(event));

    // The current connection's own end still shows.
    (void)dispatch(action::Disconnect{});
    ASSERT_TRUE(run_session_until([&] { return !state_.connected; }));
    EXPECT_THAT(shown(state_.output.pending()).back(), StartsWith("Disconnected."));
}

} // namespace
} // namespace tarvex_core::session::runtime
