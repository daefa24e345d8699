#include "app/app.hpp"
#include "app/main_window_look.hpp"

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
namespace map_editor = windows::map_editor;
using element::Element;

template <typename M, typename F> Element<AppMessage> framed(const Element<M>& content, F wrap) {
    return element::container<AppMessage>(content.map(std::move(wrap))).center();
}

} // namespace

Element<AppMessage> app_view(const AppState& state, WindowId id) {
    if (auto main = state.main_windows.find(id); main != state.main_windows.end()) {
        return framed(windows::main_window::main_window_view(main->second, state.sessions),
                      [id](windows::main_window::Message message) {
                          return AppMessage(message::MainWindow{std::move(message), id});
                      });
    }
    if (auto window = state.automations_windows.find(id);
        window != state.automations_windows.end()) {
        return framed(windows::automations::automations_window_view(window->second),
                      [id](windows::automations::Message message) {
                          return AppMessage(message::Automations{id, std::move(message)});
                      });
    }
    if (auto editor = state.map_editor_windows.find(id); editor != state.map_editor_windows.end()) {
        return framed(map_editor::map_editor_view(editor->second),
                      [id](map_editor::Message message) {
                          return AppMessage(message::MapEditor{std::move(message), id});
                      });
    }
    if (auto settings = state.settings_windows.find(id); settings != state.settings_windows.end()) {
        return framed(windows::settings_window::settings_window_view(settings->second),
                      [id](windows::settings_window::Message message) {
                          return AppMessage(message::SettingsWindow{std::move(message), id});
                      });
    }
    return element::text("No windows open");
}

std::string app_title(const AppState& state, WindowId id) {
    if (auto window = state.automations_windows.find(id);
        window != state.automations_windows.end()) {
        return "tarvex automations - " + window->second.server_name;
    }
    if (auto editor = state.map_editor_windows.find(id); editor != state.map_editor_windows.end()) {
        return "tarvex map editor - " + editor->second.server_name;
    }
    if (state.settings_windows.contains(id)) return "tarvex settings";
    return "tarvex";
}

tarvex_toolkit::window::WindowStyle app_style(const AppState&, WindowId) {
    const auto look = main_window_look(*current_appearance());
    return {.background = look->theme.background, .text = look->theme.text};
}

} // namespace tarvex_ui::app
