#include "app/app.hpp"
#include "app/main_window_look.hpp"

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;

} // namespace

Element<AppMessage> app_view(const AppState& state, WindowId id) {
    std::optional<Element<AppMessage>> shown =
        AppWindows::view(state.windows, id, state.sessions, window_message);
    if (!shown) return element::text("No windows open");
    return element::container<AppMessage>(std::move(*shown)).center();
}

std::string app_title(const AppState& state, WindowId id) {
    return AppWindows::title(state.windows, id).value_or("tarvex");
}

tarvex_toolkit::window::WindowStyle app_style(const AppState&, WindowId) {
    const auto look = main_window_look(*current_appearance());
    return {.background = look->theme.background, .text = look->theme.text};
}

} // namespace tarvex_ui::app
