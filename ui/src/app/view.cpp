/*
 * Answers what one window shows, what it is called and how it is styled, each time from the
 * application state and a window id, without changing the state. Elements and titles come through
 * the window table, which finds the window's kind from its stored state; styles depend only on
 * whether the id is a main window.
 */
#include "app/app.hpp"
#include "look/theme.hpp"
#include "palette/theme_palette.hpp"
#include "windows/main_window/state.hpp"

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;

} // namespace

Element<AppMessage> app_view(const AppState& state, WindowId id) {
    std::optional<Element<AppMessage>> shown =
        AppWindows::view(state.windows, id, state.sessions, state.looks, window_message);
    // The table gives no elements for an id it does not hold, so this text stands in.
    if (!shown) return element::text("No windows open");
    return element::container<AppMessage>(std::move(*shown)).center();
}

std::string app_title(const AppState& state, WindowId id) {
    return AppWindows::title(state.windows, id).value_or("tarvex");
}

tarvex_toolkit::window::WindowStyle app_style(const AppState& state, WindowId id) {
    namespace look = tarvex_theme::look;
    if (window_state<windows::main_window::State>(state, id)) {
        return look::window_style(state.looks.main_window->theme);
    }
    // The other windows are drawn in the default design whatever the palette: under them lies
    // its background, not the palette's.
    static const tarvex_toolkit::window::WindowStyle kOther = look::window_style(
        look::window_theme(look::WindowRole::Other, tarvex_theme::palette::default_palette()));
    return kOther;
}

} // namespace tarvex_ui::app
