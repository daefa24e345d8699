/*
 * Builds an application state by hand, asks app_view or app_style about one window, and checks the
 * tree or style that comes back, with no real window on screen. Controls are found in the tree by
 * id, and the message of each is unwrapped a layer at a time: the application message, the
 * window's envelope, then the control's own message. Following that chain shows that a press
 * carries the id of the window it was drawn for. Id 42 is never added to a state here, so it
 * stands for a window the state doesn't know.
 */
#include "app/app.hpp"
#include "element/contrast.hpp"
#include "element/inspect.hpp"
#include "look/theme.hpp"
#include "support/app_fixture.hpp"
#include "support/looks.hpp"
#include "windows/main_window/message.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/settings/message.hpp"
#include "windows/settings/state.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings;
namespace main_window = windows::main_window;
using testing::add_main_window;
using testing::app_state;
using testing::window_id;

// The result points into the optional passed in, so callers keep that message in a named local
// while they read it. Null covers both an empty optional and a message of another type.
template <typename T> const T* as(const std::optional<AppMessage>& message) {
    return message ? std::get_if<T>(&*message) : nullptr;
}

// Goes through app_update, so the editor enters the state by the WindowOpened message instead of
// being placed there by the test. The returned value is dropped because no follow-up work is run
// here.
void open_map_editor_window(AppState& state, std::uint64_t id) {
    (void)app_update(state,
                     message::WindowOpened{window_id(id), map_editor::Open{{}, SharedText("ice")}});
}

TEST(AppView, AWindowTheStateDoesNotKnowShowsOnlyAText) {
    const AppState state = app_state();
    const auto tree = app_view(state, window_id(42));
    EXPECT_EQ(tree.node().kind(), element::Kind::Text);
    EXPECT_EQ(element::texts(tree), std::vector<std::string>{"No windows open"});
}

TEST(AppView, MainWindowControlsSendTheirMessagesToTheirWindow) {
    AppState state = app_state();
    add_main_window(state, 3);
    // A second main window makes the id check meaningful: a press routed to the wrong one would
    // carry 3 instead of 4.
    add_main_window(state, 4);
    const auto tree = app_view(state, window_id(4));
    const auto close_message = element::find_by_id(tree, "window-close").message();
    const auto* close = as<message::Window>(close_message);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->id, window_id(4));
    const auto* closing = testing::kind_message<main_window::Envelope>(close->message);
    ASSERT_NE(closing, nullptr);
    const auto* pressed = std::get_if<main_window::TitleBar>(closing);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->message, main_window::TitleBarMessage::CloseWindow);
    const auto drag_message = element::find_by_id(tree, "title-drag-area").message();
    const auto* drag = as<message::Window>(drag_message);
    ASSERT_NE(drag, nullptr);
    const auto* dragging = testing::kind_message<main_window::Envelope>(drag->message);
    ASSERT_NE(dragging, nullptr);
    const auto* dragged = std::get_if<main_window::TitleBar>(dragging);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->message, main_window::TitleBarMessage::MoveWindow);
}

TEST(AppView, AMapEditorOpenedByTheApplicationSendsItsMessagesToItsWindow) {
    AppState state = app_state();
    open_map_editor_window(state, 5);
    const auto pressed =
        element::find_by_id(app_view(state, window_id(5)), "signin-banner-sign-in").message();
    const auto* routed = as<message::Window>(pressed);
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(routed->id, window_id(5));
    const auto* inner = testing::kind_message<map_editor::Envelope>(routed->message);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(std::holds_alternative<map_editor::SignInPressed>(*inner));
}

TEST(AppView, SettingsSectionsSendTheirSelection) {
    AppState state = app_state();
    // Puts the settings state straight into the window table, which is enough for a view and needs
    // no opening message.
    state.windows.emplace(window_id(9),
                          settings_window::make_state(window_id(9), state.cloud.handle, {}));
    const auto tree = app_view(state, window_id(9));
    const auto picked_message = element::find_by_id(tree, "section-Security").message();
    const auto* picked = as<message::Window>(picked_message);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, window_id(9));
    EXPECT_EQ(std::get<settings_window::SelectSection>(
                  *testing::kind_message<settings_window::Envelope>(picked->message))
                  .section,
              settings_window::Section::Security);
}

TEST(AppStyle, OnlyMainWindowsSitOnTheChosenPalette) {
    AppState state = app_state();
    add_main_window(state, 3);
    open_map_editor_window(state, 5);
    state.windows.emplace(window_id(9),
                          settings_window::make_state(window_id(9), state.cloud.handle, {}));
    tarvex_records::settings::Settings settings;
    settings.theme = "Solarized Light";
    // Set after the three windows exist, so the styles asked for below must follow the current
    // looks and not those in force when a window was added.
    state.looks = tarvex_ui::testing::looks_of(settings);
    const auto main = app_style(state, window_id(3));
    EXPECT_EQ(main.background, element::Color::from_hex(0xfdf6e3));
    EXPECT_LT(element::luminance(main.text), 0.2) << "dark text on the light palette";
    const auto dark = tarvex_theme::look::theme_default();
    // 5 is a map editor, 9 a settings window and 42 is absent from the state; all three must keep
    // the default theme's colours although the settings name a light one.
    for (const std::uint64_t other : {5, 9, 42}) {
        SCOPED_TRACE(other);
        const auto style = app_style(state, window_id(other));
        EXPECT_EQ(style.background, dark.background);
        EXPECT_EQ(style.text, dark.text);
    }
}

} // namespace
} // namespace tarvex_ui::app
