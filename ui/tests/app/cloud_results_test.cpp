/*
 * Checks what the application does with the results of its cloud calls: the profile probe, the
 * session refresh and the update check. Most tests hand a finished result to the app's update and
 * then compare the published account snapshot, the credential slot, the log and the returned task.
 * Probe and refresh results carry the generation of the sign-in they were started under, and it
 * decides whether they still count. Further tests check that a change of account reaches windows
 * that are already open, and when a newer version is offered.
 */
#include "app/cloud_results.hpp"

#include "app/app.hpp"
#include "cloud_api/account_client.hpp"
#include "element/inspect.hpp"
#include "support/app_fixture.hpp"
#include "support/app_update_support.hpp"
#include "support/log_lines.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"
#include "windows/settings/message.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tarvex_ui::app {
namespace {

using cloud_account::CloudError;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What an error leads to depends on the call that got it as well as on its kind, so the same four
// values are used with different events below.
const CloudError kRejected{CloudError::Authentication{"Your session has expired"}};
const CloudError kNotSignedIn{CloudError::NotSignedIn{"no session"}};
const CloudError kTooOld{CloudError::ClientOutOfDate{}};
const CloudError kDown{CloudError::Network{"HTTP 503: down"}};

// The slot's counter, which is 0 in a fresh state. Signing out raises it, which makes results of
// the earlier sign-in recognizable.
std::uint64_t generation(const AppState& state) { return state.cloud.handle.slot().generation(); }

// Returns a copy, so a snapshot taken before a step can be compared with the one after it.
tarvex_cloud::account::records::CloudAccountSnapshot snapshot(const AppState& state) {
    return *state.cloud.handle.account.load();
}

// Goes through the app's update and not straight to a handler, so the routing of the message and
// its effect on open windows are tested too.
AppTask deliver(AppState& state, CloudAccountEvent event) {
    return app_update(state, message::CloudAccount{std::move(event)});
}

TEST(CloudResults, EachCheckReactsToItsErrorKind) {
    struct Case {
        std::string name;
        CloudAccountEvent event;
        bool signed_in_after;
        bool out_of_date;
        std::vector<std::string> log;
    };
    // The same rejection ends the session when the probe gets it, but only leaves a warning when
    // the update check does. A network failure never signs out, and an outdated client stays
    // signed in and is flagged, whichever of the three calls reports it.
    const Case cases[] = {
        {"rejected probe",
         ProfileFetched{std::unexpected(kRejected), 0},
         false,
         false,
         {"INFO tarvex_ui::app: stored session rejected; signing out locally"}},
        {"refresh without session",
         SessionRefreshed{std::unexpected(kNotSignedIn), 0},
         false,
         false,
         {"INFO tarvex_ui::app: session refresh rejected; signing out locally"}},
        {"rejected update check",
         HealthChecked{std::unexpected(kRejected)},
         true,
         false,
         {"WARN tarvex_ui::app: cloud update check failed: Authentication error: Your session "
          "has expired"}},
        {"failed refresh",
         SessionRefreshed{std::unexpected(kDown), 0},
         true,
         false,
         {"WARN tarvex_ui::app: cloud session refresh failed: Network error: HTTP 503: down"}},
        {"old client probe",
         ProfileFetched{std::unexpected(kTooOld), 0},
         true,
         true,
         {"WARN tarvex_ui::app: cloud rejected this client as out of date; surfacing "
          "upgrade prompt"}},
        {"old client refresh",
         SessionRefreshed{std::unexpected(kTooOld), 0},
         true,
         true,
         {"WARN tarvex_ui::app: cloud rejected this client as out of date; surfacing "
          "upgrade prompt"}},
        {"old client check",
         HealthChecked{std::unexpected(kTooOld)},
         true,
         true,
         {"WARN tarvex_ui::app: cloud rejected this client as out of date; surfacing "
          "upgrade prompt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case puts the generation back to 0, the number the events in the
        // table carry. Otherwise the first sign-out would make every later result outdated.
        AppState state = testing::app_state(/*signed_in=*/true);
        (void)testing::take_log_lines();
        const AppTask task = deliver(state, c.event);
        EXPECT_EQ(snapshot(state).signed_in, c.signed_in_after);
        // The snapshot and the credential slot are held apart, so both are checked: a sign-out
        // that cleared just one would leave them contradicting each other.
        EXPECT_EQ(state.cloud.handle.slot().credential() != nullptr, c.signed_in_after);
        // The local sign-out takes the generation from 0 to 1. In the cases that stay signed in,
        // the slot must not have been touched.
        EXPECT_EQ(generation(state), c.signed_in_after ? 0U : 1U);
        EXPECT_EQ(snapshot(state).out_of_date, c.out_of_date);
        EXPECT_EQ(testing::take_log_lines(), c.log);
        // Signed out by the service, the account pages say why the sign-in form is back.
        EXPECT_EQ(snapshot(state).status,
                  c.signed_in_after ? std::nullopt
                                    : std::optional<std::string>(
                                          tarvex_cloud::account::records::kSessionEndedStatus));
        // A local sign-out removes the stored token off the GUI thread.
        EXPECT_EQ(task.name(), c.signed_in_after ? "none" : "persist session token removal");
    }
}

TEST(CloudResults, ALocalSignOutForgetsTheWholeAccountAndItsFile) {
    tarvex_testing::TempDir home;
    AppState state = testing::app_state(/*signed_in=*/true);
    state.services.home = home.path();
    // The dismissed version is kept in the application's state, outside the snapshot, and has to
    // show up in the new snapshot after the sign-out.
    state.cloud.dismissed_upgrade_version = "2.0.0";
    tarvex_records::settings::AccountInfo profile;
    profile.email = "me@example.com";
    profile.email_verified = true;
    (void)persist_account_info(state, profile);
    // The snapshot is published as a whole, so the test copies it, changes two fields and puts the
    // copy back.
    auto with_flags = snapshot(state);
    with_flags.out_of_date = true;
    with_flags.offered_upgrade_version = "3.0.0";
    state.cloud.handle.account.publish(with_flags);
    // The task returned by persist_account_info was dropped without running its work, so the file
    // is written here directly for the sign-out to have something to remove.
    ASSERT_TRUE(tarvex_records::settings::account_info_save(home.path(), profile).has_value());

    const AppTask task = sign_out_locally(state, "signed out by the user", /*asked_for=*/true);

    // What the service said of this program outlives the account.
    tarvex_cloud::account::records::CloudAccountSnapshot expected;
    expected.dismissed_upgrade_version = "2.0.0";
    expected.out_of_date = true;
    expected.offered_upgrade_version = "3.0.0";
    // Comparing the whole snapshot means that any other field left over from the old account fails
    // the test. The status is empty too: the user asked for this sign-out, so no ended session is
    // reported.
    EXPECT_EQ(snapshot(state), expected);
    // The order matters below, where the removal of the account file is run as the work at index
    // 1.
    ASSERT_THAT(task.names(),
                ElementsAre("persist session token removal", "persist account info removal"));
    auto removed = task.run_work(1);
    ASSERT_TRUE(removed.has_value());
    EXPECT_FALSE(std::get<message::Persisted>(*removed).error.has_value());
    EXPECT_FALSE(std::filesystem::exists(home.path() / "account.json"));
    // Nothing to remove is no failure either.
    EXPECT_FALSE(std::get<message::Persisted>(*task.run_work(1)).error.has_value());
}

TEST(CloudResults, ResultsOfAnEarlierSignInChangeNothing) {
    AppState state = testing::app_state(/*signed_in=*/true);
    (void)deliver(state, ProfileFetched{std::unexpected(kRejected), 0});
    ASSERT_EQ(generation(state), 1U);
    // Publishing the new credential moves the generation past 1, so results marked 0 and 1 both
    // belong to sign-ins that are over.
    state.cloud.handle.slot().publish(cloud_account::CloudCredential{"new sign-in"});
    const auto before = snapshot(state);
    (void)testing::take_log_lines();

    // A late success has to be ignored just like a late failure: this profile would otherwise put
    // the old address on the new sign-in.
    tarvex_cloud::cloud_api::UserProfile old_profile;
    old_profile.email = "old";
    (void)deliver(state, SessionRefreshed{std::unexpected(kRejected), 0});
    (void)deliver(state, ProfileFetched{old_profile, 1});
    // Outdated results are dropped without a log line, even the rejection, which would have signed
    // the user out had it been current.
    EXPECT_THAT(testing::take_log_lines(), IsEmpty());
    EXPECT_EQ(snapshot(state), before);
    EXPECT_EQ(state.cloud.handle.slot().credential()->token, "new sign-in");
}

TEST(CloudResults, AFailedProbeShowsItsTextAndAReceivedProfileReplacesIt) {
    AppState state = testing::app_state(/*signed_in=*/true);
    (void)deliver(state, ProfileFetched{std::unexpected(kDown), 0});
    EXPECT_EQ(snapshot(state).status, std::optional<std::string>("Network error: HTTP 503: down"));
    // A failure has to end the refreshing state as well, or the account would be shown as loading
    // with no call under way.
    EXPECT_FALSE(snapshot(state).refreshing);

    tarvex_cloud::cloud_api::UserProfile profile;
    profile.email = "a@b.c";
    profile.nickname = "rook";
    // The time itself is the epoch. Having a value at all is what counts as verified.
    profile.email_verified_at = tarvex_platform::date_time::UtcTime{};
    (void)deliver(state, ProfileFetched{profile, 0});
    EXPECT_EQ(snapshot(state).account,
              std::optional(tarvex_records::settings::AccountInfo{.user_id = profile.id,
                                                                  .email = "a@b.c",
                                                                  .nickname = "rook",
                                                                  .email_verified = true,
                                                                  .needs_nickname = false}));
    EXPECT_TRUE(snapshot(state).email_verified);
    // The received profile clears the text of the earlier failure.
    EXPECT_FALSE(snapshot(state).status.has_value());
}

// The settings window's sections read the account as the application tells it, not from the
// cell: an address verified while the window is open lets the Friends page load at once.
TEST(CloudResults, AProfileReceivedWhileTheSettingsWindowIsOpenReachesItsSections) {
    // The state starts signed in with an address that is not verified, and the window is opened
    // before the profile arrives, so the window begins with the old account.
    AppState state = testing::app_state(/*signed_in=*/true);
    (void)app_update(state,
                     message::WindowOpened{testing::window_id(4), windows::settings::Open{}});
    tarvex_cloud::cloud_api::UserProfile profile;
    profile.email = "a@b.c";
    profile.email_verified_at = tarvex_platform::date_time::UtcTime{};
    (void)deliver(state, ProfileFetched{profile, generation(state)});

    // Choosing the section is what starts its fetches. All four are expected at once, which needs
    // the window to have been told of the verified address by then.
    const AppTask friends =
        app_update(state, message::Window{testing::window_id(4),
                                          windows::settings::boxed(windows::settings::SelectSection{
                                              windows::settings::Section::Friends})});
    EXPECT_THAT(friends.names(), ElementsAre("task_fetch_friends", "task_fetch_friend_requests",
                                             "task_fetch_transfers", "task_fetch_blocks"));
}

// A map editor keeps the account as state too: signed out by the service, its next folder is
// made on this device.
TEST(CloudResults, ASignOutReachesAnOpenMapEditor) {
    namespace editor = windows::map_editor;
    AppState state = testing::app_state(/*signed_in=*/true);
    // The editor is added while signed in, so it starts out with an account that the next result
    // takes away.
    testing::add_map_editor(state, 6);
    (void)deliver(state, ProfileFetched{std::unexpected(kRejected), generation(state)});

    (void)app_update(
        state, message::Window{testing::window_id(6),
                               editor::boxed(editor::AreaList{editor::area_list::OpenNewAtlas{}})});
    // The dialog is made when the message is handled, after the sign-out, so its flag shows which
    // account the editor knew at that moment.
    const auto& shown = testing::window_at<editor::State>(state, testing::window_id(6));
    ASSERT_TRUE(shown.dialog.has_value());
    EXPECT_FALSE(std::get<editor::dialogs::NewFolderDialog>(*shown.dialog).cloud_available);
}

// A main window shows the account as the application tells it, not from the cell: signed out
// by the service, its next view drops the notice to verify the address.
TEST(CloudResults, ASignOutReachesAnOpenMainWindowsNextView) {
    AppState state = testing::app_state(/*signed_in=*/true);
    testing::add_main_window(state, 3);
    // Builds the view anew on each call, so the two calls compare the window before and after the
    // sign-out.
    const auto asks_to_verify = [&state] {
        return static_cast<bool>(tarvex_toolkit::element::find_by_id(
            app_view(state, testing::window_id(3)), "notice-verify-email"));
    };
    // Without this check the last expectation would also pass for a window that never shows the
    // notice.
    ASSERT_TRUE(asks_to_verify()) << "signed in, the address not verified";

    (void)deliver(state, ProfileFetched{std::unexpected(kRejected), generation(state)});
    EXPECT_FALSE(asks_to_verify());
}

TEST(CloudResults, TheUpgradeIsOfferedOnlyWhenNewerAllowedAndNotSetAside) {
    struct Case {
        std::string name;
        std::string latest;
        bool allowed;
        bool banner_closed;
        std::optional<std::string> dismissed;
        bool offered;
    };
    // The offer needs a version strictly above the program's own, so an equal one is not offered.
    // A dismissal holds for exactly the version it names: having dismissed 98.0.0 does not hide
    // 99.0.0.
    const Case cases[] = {
        {"newer", "99.0.0", true, false, std::nullopt, true},
        {"same as ours", std::string(kProgramVersion), true, false, std::nullopt, false},
        {"older", "0.0.1", true, false, std::nullopt, false},
        {"prompt off", "99.0.0", false, false, std::nullopt, false},
        {"banner closed", "99.0.0", true, true, std::nullopt, false},
        {"dismissed", "99.0.0", true, false, "99.0.0", false},
        {"other dismissed", "99.0.0", true, false, "98.0.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = testing::app_state();
        state.cloud.upgrade_prompt_allowed = c.allowed;
        state.cloud.upgrade_banner_closed = c.banner_closed;
        state.cloud.dismissed_upgrade_version = c.dismissed;
        // The version is published as if a header had named it. The default HealthChecked that
        // follows is a success, and handling it works out the offer again.
        state.cloud.handle.upgrade_notice().publish(c.latest);
        (void)deliver(state, HealthChecked{});
        EXPECT_EQ(snapshot(state).offered_upgrade_version,
                  c.offered ? std::optional(c.latest) : std::nullopt);
    }
}

// The service names the newest version in a header of any answer; the profile probe's is
// enough for the next recomputation to offer it, in every copy of the handle.
TEST(CloudResults, TheUpgradeNamedByAnyAnswerIsOfferedFromEveryHandle) {
    tarvex_testing::HttpServer server;
    constexpr std::string_view kMe =
        R"({"data":{"id":"0b9c6f1e-2d3a-4c5b-8e7f-101112131415","email":"a@b.c",)"
        R"("created_at":"2026-01-01T00:00:00Z"}})";
    tarvex_testing::HttpReply me = tarvex_testing::json_reply(200, std::string(kMe));
    // The version travels in this header and not in the body, so any call's answer can bring it.
    me.headers.push_back({"X-Tarvex-Upgrade-Available", "99.1.0"});
    server.route("GET", "/me", me);
    AppState state = testing::app_state(/*signed_in=*/true);
    // The new handle has its own client for the local server but shares the credential slot and
    // the account cell of the old one.
    state.cloud.handle = cloud_account::cloud_account_handle(
        server.url(""), state.cloud.handle.slot(), state.cloud.handle.account);
    const cloud_account::CloudAccountHandle window_copy = state.cloud.handle;

    // Nothing has been received yet, so no offer is expected. This shows that the later one comes
    // from the header.
    refresh_upgrade_prompt(state);
    EXPECT_FALSE(snapshot(state).offered_upgrade_version.has_value());
    // The call is made through the copy's client, the offer is worked out through the state's
    // handle and then read through the copy again, so both handles have to share the notice and
    // the account cell.
    ASSERT_TRUE(
        cloud_account::run_cloud_call(tarvex_cloud::cloud_api::me_fetch(*window_copy.client)));
    refresh_upgrade_prompt(state);
    EXPECT_EQ(window_copy.account.load()->offered_upgrade_version,
              std::optional<std::string>("99.1.0"));

    // An answer that names no version takes nothing back; an empty notice withdraws the offer.
    server.route("GET", "/me", tarvex_testing::json_reply(200, std::string(kMe)));
    ASSERT_TRUE(cloud_account::run_cloud_call(
        tarvex_cloud::cloud_api::me_fetch(*state.cloud.handle.client)));
    // This answer had no version header, so the notice keeps the version from the first answer and
    // the offer stays.
    refresh_upgrade_prompt(state);
    EXPECT_EQ(snapshot(state).offered_upgrade_version, std::optional<std::string>("99.1.0"));
    window_copy.upgrade_notice().publish("");
    refresh_upgrade_prompt(state);
    EXPECT_FALSE(snapshot(state).offered_upgrade_version.has_value());
}

TEST(CloudResults, TicksStartTheirCallsAndTheRefreshNeedsACredential) {
    AppState signed_out = testing::app_state();
    // Without a credential there is no session to refresh, so the tick returns no action at all.
    // The update check needs no account and starts even when signed out.
    EXPECT_TRUE(app_update(signed_out, message::RefreshSessionTick{}).actions().empty());
    EXPECT_EQ(app_update(signed_out, message::HealthCheckTick{}).name(), "check_health");
    AppState signed_in = testing::app_state(/*signed_in=*/true);
    EXPECT_EQ(app_update(signed_in, message::RefreshSessionTick{}).name(), "refresh_session");
}

} // namespace
} // namespace tarvex_ui::app
