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
#include "windows/map_editor/message.hpp"
#include "windows/settings/message.hpp"
#include "windows/settings/state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::app {
namespace {

using namespace update_tests;

TEST(AppUpdate, DropsSettingsMessagesForAWindowOfAnotherKind) {
    AppState state = app_state();
    add_map_editor(state, 1);
    (void)testing::take_log_lines();
    EXPECT_TRUE(
        app_update(state, message::Window{window_id(1), boxed(settings_window::SelectSection{})})
            .is_none());
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::app: Received message for unknown window index: 1"));
}

TEST(AppUpdate, TheSettingsWindowOpensOnceAndIsFocusedAfterwards) {
    AppState state = app_state();
    const AppTask open = app_update(state, message::OpenWindow{settings_window::Open{}});
    ASSERT_THAT(open.names(), ElementsAre("open_window"));
    const auto& request = std::get<tarvex_toolkit::task::OpenWindow>(open.actions()[0].operation);
    EXPECT_EQ(request.settings.min_size, (Size{640, 480}));
    (void)app_update(state, std::any_cast<AppMessage>(request.on_opened(request.id)));
    ASSERT_TRUE(testing::has_window<settings_window::State>(state, request.id));

    const AppTask again = app_update(state, message::OpenWindow{settings_window::Open{}});
    ASSERT_THAT(again.names(), ElementsAre("gain_focus"));
    EXPECT_EQ(std::get<tarvex_toolkit::task::GainFocus>(again.actions()[0].operation).id,
              request.id);
}

TEST(AppUpdate, AMapEditorAsksForTheAccountSection) {
    AppState state = app_state();
    add_map_editor(state, 2);
    const auto sign_in = [&] {
        return app_update(state, message::Window{window_id(2), boxed(map_editor::SignInPressed{})})
            .ready_messages();
    };
    auto messages = sign_in();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_NE(testing::window_open_of<settings_window::Open>(messages[0]), nullptr);

    auto settings = settings_window::make_state(window_id(7), state.cloud.handle, {});
    settings.section = settings_window::Section::Security;
    state.windows.emplace(window_id(7), settings);
    messages = sign_in();
    ASSERT_EQ(messages.size(), 2U);
    ASSERT_NE(testing::window_message_of<settings_window::Envelope>(messages[0]), nullptr);
    EXPECT_NE(testing::window_open_of<settings_window::Open>(messages[1]), nullptr);
    (void)app_update(state, messages[0]);
    EXPECT_EQ(testing::window_at<settings_window::State>(state, window_id(7)).section,
              settings_window::Section::Account);
}

} // namespace
} // namespace tarvex_ui::app
