#include "app/requests/settings_window.hpp"

#include "account_service/account_service.hpp"
#include "app/app.hpp"
#include "cloud_api/account_client.hpp"
#include "element/inspect.hpp"
#include "look/theme.hpp"
#include "palette/theme_palette.hpp"
#include "support/app_fixture.hpp"
#include "support/log_lines.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"
#include "windows/automations/window.hpp"
#include "windows/map_editor/state.hpp"
#include "windows/settings/message.hpp"
#include "windows/settings/state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_ui::app::requests {
namespace {

namespace settings_window = windows::settings;
using ::testing::ElementsAre;
using testing::window_id;

AppState with_settings_window(bool signed_in) {
    AppState state = testing::app_state(signed_in);
    (void)app_update(state, message::WindowOpened{window_id(4), settings_window::Open{}});
    return state;
}

/// Counts the account changes it is told of.
class AccountWatchingMapper : public windows::map_editor::MapperHandle {
public:
    void set_disabled_areas(std::set<AreaId>) override {}
    void set_hidden_maps(std::set<AreaId>, std::set<tarvex_records::map_keys::AtlasId>) override {}
    void account_changed() override { ++changes; }
    int changes = 0;
};

std::shared_ptr<AccountWatchingMapper> add_watching_map_editor(AppState& state) {
    auto mapper = std::make_shared<AccountWatchingMapper>();
    state.windows.emplace(window_id(9),
                          windows::map_editor::make_state({.id = window_id(9),
                                                           .mapper = mapper,
                                                           .cloud = state.cloud.handle,
                                                           .server_name = "ice"}));
    return mapper;
}

AppTask send(AppState& state, settings_window::Message message) {
    return app_update(state,
                      message::Window{window_id(4), settings_window::boxed(std::move(message))});
}

TEST(SettingsOutcome, AnEditChangesOnlyItsFieldOfTheCurrentSettingsAndSavesThem) {
    tarvex_testing::TempDir home;
    AppState state = with_settings_window(false);
    state.services.home = home.path();
    // Changed by someone else after the window copied the settings.
    state.settings.theme = "Nord";

    (void)send(state,
               settings_window::Preferences{settings_window::preferences::ScrollbackInput{"2000"}});
    const AppTask task =
        send(state, settings_window::Preferences{settings_window::preferences::ScrollbackCommit{}});

    EXPECT_EQ(state.settings.scrollback_length, 2000U);
    EXPECT_EQ(state.settings.theme, "Nord");
    ASSERT_THAT(task.names(), ElementsAre("persist settings"));
    ASSERT_TRUE(task.run_work(0).has_value());
    const auto saved = tarvex_records::settings::settings_load(home.path());
    EXPECT_EQ(saved.scrollback_length, 2000U);
    EXPECT_EQ(saved.theme, "Nord");
}

TEST(SettingsOutcome, AnEditReachesEveryOpenSessionInIdOrder) {
    AppState state = with_settings_window(false);
    testing::add_session(state, 7, "beta");
    testing::add_session(state, 3, "alpha");
    state.settings.theme = "Nord";

    const AppTask task = send(
        state,
        settings_window::Preferences{settings_window::preferences::HidePaneHeadersToggled{true}});

    std::vector<SessionId> reached;
    for (const AppMessage& sent : task.ready_messages()) {
        const auto& store = std::get<message::SessionRecordUpdate>(sent);
        const auto& session = std::get<record_message::Session>(store.message);
        const auto& changed = std::get<sessions::session_message::SettingsChanged>(session.message);
        EXPECT_TRUE(changed.settings.hide_pane_headers);
        EXPECT_EQ(changed.settings.theme, "Nord");
        reached.push_back(store.session);
    }
    EXPECT_THAT(reached, ElementsAre(3, 7));
    // An input that is not committed tells nobody.
    EXPECT_TRUE(
        send(state, settings_window::Preferences{settings_window::preferences::FontSizeInput{"20"}})
            .ready_messages()
            .empty());
}

TEST(SettingsOutcome, AnEditOfTheLookReachesTheWindowsNextViews) {
    AppState state = with_settings_window(false);
    testing::add_main_window(state, 3);
    state.settings.theme = "Nord";

    (void)send(state, settings_window::Preferences{
                          settings_window::preferences::HidePaneHeadersToggled{true}});

    EXPECT_EQ(state.looks.appearance->theme, "Nord");
    EXPECT_TRUE(state.looks.appearance->hide_pane_headers);
    EXPECT_EQ(app_style(state, window_id(3)).background,
              tarvex_toolkit::element::Color::from_hex(0x2e3440));
    looks::publish_appearance_prefs({});
}

// The settings and automations windows keep the default design whatever the theme, and draw
// in the looks the application holds, so looks it builds anew reach their next views.
TEST(SettingsOutcome, TheOtherWindowsDrawInTheLooksTheApplicationHolds) {
    namespace element = tarvex_toolkit::element;
    namespace look = tarvex_theme::look;
    AppState state = with_settings_window(false);
    (void)app_update(state, message::WindowOpened{
                                window_id(6), windows::automations::Open{
                                                  .server_name = SharedText("ice"), .session = 0}});
    const auto button_style = [&state](std::uint64_t window, std::string_view id) {
        const auto view = app_view(state, window_id(window));
        const auto* button = element::find_by_id(view, id).props<element::ButtonProps>();
        return button ? &button->style.get() : nullptr;
    };
    state.settings.theme = "Nord";
    (void)send(state, settings_window::Preferences{
                          settings_window::preferences::HidePaneHeadersToggled{true}});
    looks::publish_appearance_prefs({});
    EXPECT_EQ(button_style(4, "section-Account"),
              &looks::default_design_looks().settings->styles.selected.get());
    EXPECT_EQ(button_style(6, "automations-header-title"),
              &looks::default_design_looks().automations->blocks.styles.tab.get());

    const look::Theme nord =
        look::window_theme(look::WindowRole::Main, tarvex_theme::palette::theme_find("Nord"));
    state.looks.settings =
        std::make_shared<const looks::SettingsLook>(looks::make_settings_look(nord));
    state.looks.automations =
        std::make_shared<const looks::AutomationsLook>(looks::make_automations_look(nord));
    (void)app_update(state, message::Persisted{.what = "settings", .error = std::nullopt});
    EXPECT_EQ(button_style(4, "section-Account"), &state.looks.settings->styles.selected.get());
    EXPECT_EQ(button_style(6, "automations-header-title"),
              &state.looks.automations->blocks.styles.tab.get());
}

TEST(SettingsOutcome, AFailedSaveIsAWarningAndTheSessionsStillHearOfTheChange) {
    tarvex_testing::TempDir scratch;
    // A home that is a file: the settings cannot be written below it.
    const std::filesystem::path home = scratch.path() / "not-a-folder";
    std::ofstream(home) << "x";
    AppState state = with_settings_window(false);
    state.services.home = home;
    testing::add_session(state, 2, "alpha");

    const AppTask task = send(
        state,
        settings_window::Preferences{settings_window::preferences::HidePaneHeadersToggled{true}});
    ASSERT_THAT(task.names(), ElementsAre("persist settings", "done"));
    EXPECT_EQ(task.ready_messages().size(), 1U);
    (void)testing::take_log_lines();
    auto persisted = task.run_work(0);
    ASSERT_TRUE(persisted.has_value());
    (void)app_update(state, std::move(*persisted));
    EXPECT_THAT(testing::take_log_lines(), ElementsAre(::testing::StartsWith(
                                               "WARN tarvex_ui::app: failed to save settings: ")));
}

TEST(SettingsOutcome, SigningInStoresTheCredentialAndFetchesAreaPrefs) {
    AppState state = with_settings_window(false);
    const auto mapper = add_watching_map_editor(state);
    state.missing_areas.insert(AreaId{});
    const AppTask task =
        send(state, settings_window::Account{
                        settings_window::account::Verified{tarvex_cloud::cloud_api::AuthSession{
                            .session_token = "fresh", .user = {}, .needs_nickname = true}}});
    EXPECT_EQ(state.cloud.handle.slot().credential()->token, "fresh");
    EXPECT_EQ(state.cloud.handle.slot().generation(), 1U);
    EXPECT_TRUE(state.cloud.handle.account.load()->signed_in);
    EXPECT_TRUE(state.cloud.handle.account.load()->needs_nickname);
    EXPECT_TRUE(state.missing_areas.empty());
    EXPECT_EQ(mapper->changes, 1);
    EXPECT_THAT(task.names(), ElementsAre("persist session token", "fetch_area_prefs"));
}

TEST(SettingsOutcome, ATokenThatCannotBeSavedIsAWarningOfTheCloudAccount) {
    // No credential store and no home folder: the token has nowhere to go.
    AppState state = with_settings_window(false);
    const AppTask task = send(
        state, settings_window::Account{settings_window::account::Verified{
                   tarvex_cloud::cloud_api::AuthSession{.session_token = "fresh", .user = {}}}});
    ASSERT_EQ(task.names().front(), "persist session token");
    (void)testing::take_log_lines();
    auto persisted = task.run_work(0);
    ASSERT_TRUE(persisted.has_value());
    (void)app_update(state, std::move(*persisted));
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre(::testing::StartsWith("WARN tarvex_records::settings::auth: OS keyring "
                                                  "unavailable"),
                            "WARN tarvex_cloud::account::client: failed to persist session token: "
                            "no home folder"));
    EXPECT_EQ(state.cloud.handle.slot().credential()->token, "fresh");
}

// Only the service says whether this program is out of date; neither a sign-in nor a
// sign-out changes what it said.
TEST(SettingsOutcome, TheOutOfDateFlagOutlivesSigningInAndOut) {
    AppState state = with_settings_window(false);
    auto rejected = *state.cloud.handle.account.load();
    rejected.out_of_date = true;
    state.cloud.handle.account.publish(rejected);

    (void)send(state, settings_window::Account{
                          settings_window::account::Verified{tarvex_cloud::cloud_api::AuthSession{
                              .session_token = "fresh", .user = {}, .needs_nickname = false}}});
    ASSERT_TRUE(state.cloud.handle.account.load()->signed_in);
    EXPECT_TRUE(state.cloud.handle.account.load()->out_of_date);

    (void)send(state, settings_window::Account{settings_window::account::SignOut{}});
    ASSERT_FALSE(state.cloud.handle.account.load()->signed_in);
    EXPECT_TRUE(state.cloud.handle.account.load()->out_of_date);
}

TEST(SettingsOutcome, AProfileRefreshNeedsACredentialAndSaysItIsUnderWay) {
    AppState signed_out = with_settings_window(false);
    EXPECT_TRUE(
        send(signed_out, settings_window::Account{settings_window::account::RefreshAccount{}})
            .is_none());
    EXPECT_FALSE(signed_out.cloud.handle.account.load()->refreshing);

    AppState signed_in = with_settings_window(true);
    EXPECT_THAT(
        send(signed_in, settings_window::Account{settings_window::account::RefreshAccount{}})
            .names(),
        ElementsAre("fetch_me"));
    EXPECT_TRUE(signed_in.cloud.handle.account.load()->refreshing);
}

TEST(SettingsOutcome, SigningOutForgetsTheCredentialHereAndReportsAFailedRevocation) {
    AppState state = with_settings_window(true);
    const auto mapper = add_watching_map_editor(state);
    (void)send(state,
               settings_window::Account{settings_window::account::SignOutEverywhereToggled{true}});
    const AppTask task = send(state, settings_window::Account{settings_window::account::SignOut{}});
    EXPECT_EQ(mapper->changes, 1);

    EXPECT_EQ(state.cloud.handle.slot().credential(), nullptr);
    EXPECT_FALSE(state.cloud.handle.account.load()->signed_in);
    ASSERT_THAT(task.names(), ElementsAre("sign_out", "persist session token removal"));
    // Nothing answers at the service's address, so no session could be listed; the window
    // says so instead of "Signed out.".
    auto answer = task.run_work(0);
    ASSERT_TRUE(answer.has_value());
    (void)app_update(state, std::move(*answer));
    const auto& account = testing::window_at<windows::settings::State>(state, window_id(4)).account;
    EXPECT_FALSE(account.info.has_value());
    EXPECT_EQ(account.error, std::optional<std::string>(
                                 "Signed out on this computer, but your other sessions could not "
                                 "be listed, so they were not ended."));
}

// Signing out against the account API's stand-in, signed in there with two other sessions
// beside the program's own, which the last refresh named.
TEST(SettingsOutcome, SigningOutEverywhereEndsTheOtherSessionsFirstAndItsOwnLast) {
    struct Case {
        std::string_view name;
        bool everywhere;
        bool one_delete_fails;
        std::optional<std::string> info;
        std::optional<std::string> error;
        std::size_t sessions_left;
    };
    const Case cases[] = {
        {"this session", false, false, "Signed out.", std::nullopt, 2},
        {"everywhere", true, false, "Signed out.", std::nullopt, 0},
        {"everywhere, one refused", true, true, std::nullopt,
         "Signed out, but 1 session could not be ended.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvex_testing::HttpServer server;
        tarvex_testing::services::AccountService service(server);
        const std::string email = "me@example.com";
        const std::string own = service.sign_in_elsewhere(email);
        (void)service.sign_in_elsewhere(email);
        (void)service.sign_in_elsewhere(email);
        AppState state = testing::app_state(/*signed_in=*/true);
        state.cloud.handle = cloud_account::cloud_account_handle(
            server.url(""), cloud_account::CredentialSlot(cloud_account::CloudCredential{own}),
            state.cloud.handle.account);
        (void)app_update(state, message::WindowOpened{window_id(4), settings_window::Open{}});

        const AppTask refresh = app_update(state, message::RefreshSessionTick{});
        (void)app_update(state, std::move(*refresh.run_work(0)));
        ASSERT_TRUE(state.cloud.current_session.has_value());
        const auto listed = cloud_account::run_cloud_call(
            tarvex_cloud::cloud_api::sessions_list(*state.cloud.handle.client));
        ASSERT_TRUE(listed.has_value());
        ASSERT_EQ(listed->size(), 3U);
        std::vector<std::string> others;
        for (const auto& session : *listed) {
            if (session.id != *state.cloud.current_session) {
                others.push_back("/me/sessions/" + tarvex_platform::uuid::format_uuid(session.id));
            }
        }
        ASSERT_EQ(others.size(), 2U);
        if (c.one_delete_fails) {
            server.route("DELETE", others[0], tarvex_testing::json_reply(500, R"({"error":"no"})"));
        }
        const std::size_t before = server.requests().size();

        (void)send(state, settings_window::Account{
                              settings_window::account::SignOutEverywhereToggled{c.everywhere}});
        const AppTask task =
            send(state, settings_window::Account{settings_window::account::SignOut{}});
        ASSERT_EQ(state.cloud.handle.slot().credential(), nullptr);
        ASSERT_THAT(task.names(), ElementsAre("sign_out", "persist session token removal"));
        (void)app_update(state, std::move(*task.run_work(0)));

        std::vector<std::string> sent;
        const auto requests = server.requests();
        for (std::size_t i = before; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].header("authorization"),
                      std::optional<std::string_view>("Bearer " + own));
            sent.push_back(requests[i].method + " " + requests[i].target);
        }
        const std::vector<std::string> expected =
            c.everywhere ? std::vector<std::string>{"GET /me/sessions", "DELETE " + others[0],
                                                    "DELETE " + others[1], "POST /auth/logout"}
                         : std::vector<std::string>{"POST /auth/logout"};
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(service.live_sessions(email), c.sessions_left);
        const auto& account =
            testing::window_at<windows::settings::State>(state, window_id(4)).account;
        EXPECT_EQ(account.info, c.info);
        EXPECT_EQ(account.error, c.error);
    }
}

} // namespace
} // namespace tarvex_ui::app::requests
