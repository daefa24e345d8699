#include "windows/settings/update.hpp"

#include "support/cloud_handle.hpp"
#include "window/window_id.hpp"
#include "windows/settings/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings {
namespace {

using ::testing::ElementsAreArray;

// Signed in with a verified address, so every section has something to load.
tarvex_cloud::account::client::CloudAccountHandle verified_account() {
    tarvex_cloud::account::client::CloudAccountHandle handle =
        tarvex_ui::testing::cloud_handle(true);
    tarvex_cloud::account::records::CloudAccountSnapshot snapshot = *handle.account.load();
    snapshot.email_verified = true;
    handle.account.publish(std::move(snapshot));
    return handle;
}

TEST(SettingsWindow, TheFirstVisitOfASectionLoadsWhatItShows) {
    struct Case {
        Section section;
        std::vector<std::string> tasks;
    };
    const Case cases[] = {
        {Section::Account, {}},
        {Section::Preferences, {"system_fonts"}},
        {Section::Security, {"list_api_keys", "list_sessions"}},
        {Section::Friends, {"list_friends"}},
        {Section::Licenses, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(section_title(c.section));
        State state =
            make_state(tarvex_toolkit::window::WindowId{5}, verified_account(), Settings{});
        const Update update = settings_window_update(state, SelectSection{c.section});
        EXPECT_EQ(state.section, c.section);
        EXPECT_THAT(update.task.names(), ElementsAreArray(c.tasks));
        EXPECT_FALSE(update.request.has_value());
        EXPECT_EQ(state.licenses.notices != nullptr, c.section == Section::Licenses);
    }
}

TEST(SettingsWindow, SigningInOrOutForgetsTheKeysSessionsAndFriendsOfTheAccountBefore) {
    State state = make_state(tarvex_toolkit::window::WindowId{5}, verified_account(), Settings{});
    const auto listed = [&state] {
        state.security.api_keys.emplace();
        state.security.sessions.emplace();
        state.social.friends.emplace();
    };
    const auto forgotten = [&state] {
        return !state.security.api_keys && !state.security.sessions && !state.social.friends;
    };

    listed();
    (void)settings_window_update(state, Account{account::RefreshAccount{}});
    EXPECT_FALSE(forgotten());

    const Update signed_in = settings_window_update(
        state, Account{account::Verified{tarvex_cloud::cloud_api::AuthSession{
                   .session_token = "t", .user = {}, .needs_nickname = false}}});
    EXPECT_TRUE(forgotten());
    ASSERT_TRUE(signed_in.request.has_value());
    EXPECT_EQ(std::get<request::SignedIn>(*signed_in.request).session.session_token, "t");

    listed();
    const Update signed_out = settings_window_update(state, Account{account::SignOut{}});
    EXPECT_TRUE(forgotten());
    ASSERT_TRUE(signed_out.request.has_value());
    EXPECT_TRUE(std::holds_alternative<request::SignedOut>(*signed_out.request));
}

} // namespace
} // namespace tarvex_ui::windows::settings
