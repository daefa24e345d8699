#include "components/status_message/status_message.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::components::status_message {
namespace {

TEST(StatusMessage, EachTextLivesItsFullTimeAndOnlyItsOwnTimerClearsIt) {
    StatusMessage status;
    const auto first = set_status(status, "Saved manifest.", [](StatusExpired e) { return e; });
    const auto second = set_status(status, "Saved manifest.", [](StatusExpired e) { return e; });
    EXPECT_EQ(first.name(), "after");
    ASSERT_EQ(second.actions().size(), 1U);
    const auto* delay = std::get_if<tarvex_toolkit::task::Delay>(&second.actions()[0].operation);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->delay, std::chrono::milliseconds(2200));
    expire_status(status, StatusExpired{1});
    EXPECT_EQ(status.text, "Saved manifest.");
    expire_status(status, StatusExpired{2});
    EXPECT_EQ(status.text, std::nullopt);
}

} // namespace
} // namespace tarvex_ui::components::status_message
