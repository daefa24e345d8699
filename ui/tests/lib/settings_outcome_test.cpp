#include "lib/settings_outcome.hpp"

#include "lib/app.hpp"
#include "support/app_fixture.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::lib {
namespace {

namespace settings_window = windows::settings_window;
using ::testing::ElementsAre;
using testing::window_id;

AppState with_settings_window(bool signed_in) {
    AppState state = testing::app_state(signed_in);
    (void)app_update(state, message::SettingsWindowOpened{window_id(4)});
    return state;
}

AppTask send(AppState& state, settings_window::Message message) {
    return app_update(state, message::SettingsWindow{std::move(message), window_id(4)});
}

TEST(SettingsOutcome, AnEditChangesOnlyItsFieldOfTheCurrentSettingsAndSavesThem) {
    tarvex_testing::TempDir home;
    AppState state = with_settings_window(false);
    state.services.home = home.path();
    // Changed by someone else after the window copied the settings.
    state.settings.theme = "Nord";

    (void)send(state, settings_window::ScrollbackInput{"2000"});
    const AppTask task = send(state, settings_window::ScrollbackCommit{});

    EXPECT_EQ(state.settings.scrollback_length, 2000U);
    EXPECT_EQ(state.settings.theme, "Nord");
    ASSERT_THAT(task.names(), ElementsAre("persist settings"));
    ASSERT_TRUE(task.run_work(0).has_value());
    const auto saved = tarvex_core::models::settings_load(home.path());
    EXPECT_EQ(saved.scrollback_length, 2000U);
    EXPECT_EQ(saved.theme, "Nord");
}

TEST(SettingsOutcome, SigningInStoresTheCredentialAndFetchesAreaPrefs) {
    AppState state = with_settings_window(false);
    state.missing_areas.insert(AreaId{});
    const AppTask task =
        send(state, settings_window::Verified{cloud_account::AuthSession{
                        .session_token = "fresh", .user = {}, .needs_nickname = true}});
    EXPECT_EQ(state.cloud.handle.slot().credential()->session_token, "fresh");
    EXPECT_EQ(state.cloud.handle.slot().generation(), 1U);
    EXPECT_TRUE(state.cloud.handle.account.load()->signed_in);
    EXPECT_TRUE(state.cloud.handle.account.load()->needs_nickname);
    EXPECT_TRUE(state.missing_areas.empty());
    EXPECT_THAT(task.names(), ElementsAre("persist session token", "fetch_area_prefs"));
}

TEST(SettingsOutcome, SigningOutForgetsTheCredentialHereAndReportsAFailedRevocation) {
    AppState state = with_settings_window(true);
    (void)send(state, settings_window::SignOutEverywhereToggled{true});
    const AppTask task = send(state, settings_window::SignOut{});

    EXPECT_EQ(state.cloud.handle.slot().credential(), nullptr);
    EXPECT_FALSE(state.cloud.handle.account.load()->signed_in);
    ASSERT_THAT(task.names(), ElementsAre("sign_out", "persist session token removal"));
    // The offline service cannot end the session; the window says so.
    auto answer = task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    (void)app_update(state, std::move(*answer));
    EXPECT_THAT(state.settings_windows.at(window_id(4)).error.value_or(""),
                ::testing::StartsWith("Signed out on this computer, but the service could not"));
}

} // namespace
} // namespace tarvex_ui::lib
