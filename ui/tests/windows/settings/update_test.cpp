/*
 * Sends messages to settings_window_update and checks what comes of them: the changed State, the
 * named work in the update's task, and the request the window hands to the application. Messages
 * for one section travel wrapped in that section's type, such as Security or Social. The first two
 * tests only look at the returned update, while the last runs the work too and feeds its answers
 * back until nothing is left or a request appears.
 */
#include "windows/settings/update.hpp"

#include "support/cloud_handle.hpp"
#include "window/window_id.hpp"
#include "windows/settings/cloud_fixture.hpp"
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
    // Edits a copy and publishes it whole; the snapshot that was loaded stays as it is.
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
    // Names are compared in order and in number, so an empty list means that the section starts no
    // work at all.
    const Case cases[] = {
        {Section::Account, {}},
        {Section::Preferences, {"system_fonts"}},
        {Section::Security, {"list_api_keys", "list_sessions"}},
        {Section::Friends,
         {"task_fetch_friends", "task_fetch_friend_requests", "task_fetch_transfers",
          "task_fetch_blocks"}},
        {Section::Licenses, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(section_title(c.section));
        // A new state for each case, so that every selection is a first visit and no lists are
        // left from the section before.
        State state =
            make_state(tarvex_toolkit::window::WindowId{5}, verified_account(), Settings{});
        const Update update = settings_window_update(state, SelectSection{c.section});
        EXPECT_EQ(state.section, c.section);
        EXPECT_THAT(update.task.names(), ElementsAreArray(c.tasks));
        EXPECT_FALSE(update.request.has_value());
        // The licence notices need no task: they are there as soon as the update returns, and
        // selecting another section leaves them null.
        EXPECT_EQ(state.licenses.notices != nullptr, c.section == Section::Licenses);
    }
}

TEST(SettingsWindow, SigningInOrOutForgetsTheKeysSessionsAndFriendsOfTheAccountBefore) {
    State state = make_state(tarvex_toolkit::window::WindowId{5}, verified_account(), Settings{});
    // Empty lists are enough here, since what counts is whether a list is present, not what it
    // holds.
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
    // Refreshing keeps the same account, so its lists may stay.
    EXPECT_FALSE(forgotten());

    // The new session leaves the window inside the request, in the same update that drops the old
    // lists.
    const Update signed_in = settings_window_update(
        state, Account{account::Verified{tarvex_cloud::cloud_api::AuthSession{
                   .session_token = "t", .user = {}, .needs_nickname = false}}});
    EXPECT_TRUE(forgotten());
    ASSERT_TRUE(signed_in.request.has_value());
    EXPECT_EQ(std::get<request::SignedIn>(*signed_in.request).session.session_token, "t");

    // Signing in has just cleared the lists, so they are filled again to give signing out
    // something to forget.
    listed();
    const Update signed_out = settings_window_update(state, Account{account::SignOut{}});
    EXPECT_TRUE(forgotten());
    ASSERT_TRUE(signed_out.request.has_value());
    EXPECT_TRUE(std::holds_alternative<request::SignedOut>(*signed_out.request));
}

// Revoking the program's own session in Security signs the program out, as does any panel
// answer that finds the session rejected; an answer for the account before does not.
TEST_F(SettingsWindowCloudTest, ARejectedSessionSignsTheWindowOut) {
    State state = make_state(tarvex_toolkit::window::WindowId{5},
                             signed_in_at_service("me@example.com"), Settings{});
    // Runs every work of `update`'s task through the window, until one asks the application.
    const auto settle = [&](Update update) {
        std::vector<Update> pending;
        pending.push_back(std::move(update));
        while (!pending.empty()) {
            Update next = std::move(pending.back());
            pending.pop_back();
            // Looked at before the update's own work is run, so work that came along with a
            // request is skipped.
            if (next.request) return next.request;
            for (std::size_t i = 0; i < next.task.actions().size(); ++i) {
                if (auto answer = next.task.run_work(i)) {
                    pending.push_back(settings_window_update(state, std::move(*answer)));
                }
            }
        }
        return std::optional<Request>();
    };
    // Both visits must load fully, filling the lists that the reset is later expected to clear,
    // without asking the application for anything.
    EXPECT_FALSE(settle(settings_window_update(state, SelectSection{Section::Security})));
    EXPECT_FALSE(settle(settings_window_update(state, SelectSection{Section::Friends})));
    // With a single session listed, the entry at index 0 can only be the program's own.
    ASSERT_TRUE(state.security.sessions && state.security.sessions->size() == 1U);
    ASSERT_TRUE(state.social.friends);
    const std::uint64_t generation = state.social.generation;

    // Held by value, as the list it comes from is gone after the reset.
    const auto own = state.security.sessions->at(0).id;
    const auto asked =
        settle(settings_window_update(state, Security{security::RevokeSession{own}}));
    ASSERT_TRUE(asked);
    EXPECT_TRUE(std::holds_alternative<request::SessionRejected>(*asked));
    EXPECT_EQ(state.section, Section::Account);
    EXPECT_FALSE(state.security.sessions);
    EXPECT_FALSE(state.social.friends);
    // The higher generation is how an answer from before the reset can be told from a current one.
    EXPECT_GT(state.social.generation, generation);

    // The panel's own answer for the signed-out session asks the same; one for the panel
    // before the reset asks nothing.
    const auto rejected = [](std::uint64_t at) {
        return Social{
            social::Unblocked{at, std::unexpected(social::cloud::CloudError{
                                      social::cloud::CloudError::NotSignedIn{"no session"}})}};
    };
    EXPECT_FALSE(settings_window_update(state, rejected(generation)).request);
    // Nothing here acts on the request from the revocation, so the cloud handle still has its
    // session and a current answer asks again.
    const Update now = settings_window_update(state, rejected(state.social.generation));
    ASSERT_TRUE(now.request);
    EXPECT_TRUE(std::holds_alternative<request::SessionRejected>(*now.request));

    // Signed out already, the same answer is only an error line.
    state.social.cloud.slot().publish(std::nullopt);
    // With the slot emptied there is no session left to give up, so the error's text goes to the
    // panel instead.
    EXPECT_FALSE(settings_window_update(state, rejected(state.social.generation)).request);
    EXPECT_EQ(state.social.error, std::optional<std::string>("no session"));
}

} // namespace
} // namespace tarvex_ui::windows::settings
