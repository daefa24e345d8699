#include "windows/settings/window.hpp"

namespace tarvex_ui::windows::settings {

tarvex_toolkit::window::Settings settings_window_settings() {
    tarvex_toolkit::window::Settings settings;
    settings.size = {1024, 768};
    settings.min_size = tarvex_toolkit::element::Size{640, 480};
    settings.decorations = tarvex_toolkit::window::Decorations::System;
    return settings;
}

std::string settings_window_title(const State&) { return "tarvex settings"; }

tarvex_toolkit::subscription::Subscription<Message> settings_window_subscription(const State&) {
    return tarvex_toolkit::subscription::none<Message>();
}

} // namespace tarvex_ui::windows::settings
