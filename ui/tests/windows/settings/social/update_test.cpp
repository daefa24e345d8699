#include "windows/settings/social/update.hpp"

#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "windows/settings/cloud_fixture.hpp"
#include "windows/settings/social/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::social {
namespace {

using ::testing::ElementsAre;

TEST_F(SettingsWindowCloudTest, FriendsLoadOnceForAVerifiedAccount) {
    auto handle = signed_in_at_service("me@example.com");
    service_.add_friend(
        "me@example.com",
        {.user_id =
             tarvex_platform::uuid::parse_uuid("0B9C6F1E-2D3A-4C5B-8E7F-101112131415").value(),
         .nickname = "rook"});
    State state = make_state(handle);

    const auto entered = social_panel_open(state);
    ASSERT_THAT(entered.names(), ElementsAre("list_friends"));
    // A second visit while the list is on its way asks again for nothing.
    EXPECT_TRUE(social_panel_open(state).is_none());
    auto answer = entered.run_work(0);
    ASSERT_TRUE(answer.has_value());
    (void)social_panel_update(state, std::move(*answer));
    ASSERT_TRUE(state.friends.has_value());
    EXPECT_EQ(state.friends->at(0).nickname, std::optional<std::string>("rook"));
    EXPECT_TRUE(tarvex_toolkit::element::find_by_id(social_panel_view(state),
                                                    "social-friend-0b9c6f1e-2d3a-4c5b-8e7f-"
                                                    "101112131415"));
    EXPECT_TRUE(social_panel_open(state).is_none());
    EXPECT_THAT(request_lines(), ElementsAre("GET /friends bearer"));
}

TEST_F(SettingsWindowCloudTest, FriendsAskForAVerifiedEmailInsteadOfAnError) {
    server_.route("GET", "/friends",
                  tarvex_testing::json_reply(403, R"({"error":"email_not_verified"})"));
    State state = make_state(handle_with_account("me@example.com"));
    const auto entered = social_panel_open(state);
    (void)social_panel_update(state, std::move(*entered.run_work(0)));
    EXPECT_TRUE(state.email_verification_needed);
    EXPECT_FALSE(state.error.has_value());
    EXPECT_FALSE(social_panel_shown(state));

    // An unverified account starts no request at all.
    State unverified = make_state(tarvex_ui::testing::cloud_handle(/*signed_in=*/true));
    EXPECT_TRUE(social_panel_open(unverified).is_none());
}

} // namespace
} // namespace tarvex_ui::windows::settings::social
