#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "app/requests/requests.hpp"
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/registry/session_registry.hpp"
#include "support/app_fixture.hpp"
#include "support/app_update_support.hpp"
#include "support/log_lines.hpp"
#include "testing/temp_dir.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/update.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using namespace update_tests;

TEST(AppUpdate, DropsAutomationsMessagesForAWindowOfAnotherKind) {
    AppState state = app_state();
    add_main_window(state, 1);
    (void)testing::take_log_lines();
    EXPECT_TRUE(app_update(state, message::Window{window_id(1), boxed(automations::ReloadAll{})})
                    .is_none());
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: Received message for unknown window index: 1"));
}

TEST(AppUpdate, AnOpenedAutomationsWindowIsBuiltAndSentItsStartUpMessages) {
    AppState state = app_state();
    const AppTask first = app_update(
        state, message::WindowOpened{window_id(8), automations::Open{SharedText("ice"), 4}});
    std::vector<std::size_t> kinds;
    for (const AppMessage& sent : first.ready_messages()) {
        const auto* routed = as<message::Window>(sent);
        ASSERT_NE(routed, nullptr);
        EXPECT_EQ(routed->id, window_id(8));
        const auto* inner = std::get_if<windows::Box<automations::Envelope>>(&routed->message);
        ASSERT_NE(inner, nullptr);
        kinds.push_back((*inner)->message.index());
    }
    std::vector<std::size_t> expected;
    for (const automations::Message& startup : automations::startup_messages()) {
        expected.push_back(startup.index());
    }
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(8)).server_name, "ice");
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(8)).session, 4U);
}

TEST(AppUpdate, AskingForAServersAutomationsWindowAgainRaisesItBoundToTheAskingSession) {
    AppState state = app_state();
    (void)app_update(state,
                     message::WindowOpened{window_id(8), automations::Open{SharedText("ice"), 4}});
    const AppTask again =
        app_update(state, message::OpenWindow{automations::Open{SharedText("ice"), 6}});
    EXPECT_THAT(again.names(), ElementsAre("gain_focus"));
    EXPECT_EQ(testing::window_count<automations::State>(state), 1U);
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(8)).session, 6U);
    // Another server gets a window of its own.
    EXPECT_THAT(
        app_update(state, message::OpenWindow{automations::Open{SharedText("fire"), 7}}).names(),
        ElementsAre("open_window"));
}

TEST(AppUpdate, AnAutomationsWindowTakesItsSessionsHostAndTheApplicationsSettings) {
    using tarvex_records::server_config::ServerConfig;
    AppState state = app_state();
    state.services.home = std::filesystem::path("/nonexistent-home");
    state.settings.advanced_scripting_features = true;
    add_session(state, 4, "ice");
    *state.sessions.at(4).data.server_config = ServerConfig{
        .host = "ice.example", .port = 4000, .trusted_link_hosts = {}, .trust_all_links = false};
    // A session whose server.json did not load holds the empty record.
    add_session(state, 5, "fire");

    (void)app_update(state,
                     message::WindowOpened{window_id(8), automations::Open{SharedText("ice"), 4}});
    (void)app_update(state,
                     message::WindowOpened{window_id(9), automations::Open{SharedText("fire"), 5}});

    const automations::State& ice = testing::window_at<automations::State>(state, window_id(8));
    EXPECT_EQ(ice.server_host, "ice.example");
    EXPECT_EQ(ice.home, std::filesystem::path("/nonexistent-home"));
    EXPECT_TRUE(ice.advanced_scripting);
    EXPECT_EQ(testing::window_at<automations::State>(state, window_id(9)).server_host,
              std::nullopt);
}

TEST(AppUpdate, ARuntimeReadyEventGivesTheSessionItsRuntimeAndReloadsReachIt) {
    AppState state = app_state();
    add_session(state, 1, "ice");
    add_session(state, 2, "Ice");
    add_session(state, 3, "ice");
    auto [sender, receiver] =
        tarvex_platform::channel::make_unbounded<tarvex_core::session::runtime::RuntimeAction>();
    // What the session sends goes out when the runtime runs the update's task.
    tarvex_toolkit::task::run_sends(
        app_update(state, message::Session{runtime_event::RuntimeReady{sender}, 3}).actions());
    ASSERT_TRUE(state.sessions.at(3).runtime_tx.has_value());

    state.windows.emplace(window_id(5),
                          automations::make_state({.id = window_id(5), .server_name = "ice"}));
    const AppTask reload =
        app_update(state, message::Window{window_id(5), boxed(automations::ReloadAll{})});
    // Each session of the server reloads once the package registry has been asked.
    const std::vector<std::string> names = reload.names();
    std::vector<SessionId> reloaded;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] != "ask_package_registry") continue;
        const std::optional<AppMessage> sent = reload.run_work(index);
        ASSERT_TRUE(sent.has_value());
        const auto* store = as<message::SessionRecordUpdate>(*sent);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(std::holds_alternative<record_message::Reload>(store->message));
        reloaded.push_back(store->session);
        tarvex_toolkit::task::run_sends(app_update(state, *sent).actions());
    }
    EXPECT_THAT(reloaded, ElementsAre(1, 3));
    // The ready runtime was sent the settings first.
    auto action = receiver.try_receive();
    ASSERT_TRUE(action.has_value());
    EXPECT_TRUE(
        std::holds_alternative<tarvex_core::session::runtime::action::SettingsChanged>(*action));
    action = receiver.try_receive();
    ASSERT_TRUE(action.has_value());
    EXPECT_TRUE(std::holds_alternative<tarvex_core::session::runtime::action::Reload>(*action));
}

} // namespace
} // namespace tarvex_ui::app
