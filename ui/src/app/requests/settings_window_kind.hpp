#pragma once

#include "app/window_update.hpp"
#include "element/element.hpp"
#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/settings_window/settings_window.hpp"

#include <string>

// The settings window as the window table takes it. Its folder has no window.hpp yet and its
// update still answers an Outcome (with std::monostate for "nothing"), so these adapt it here;
// they go once that folder offers the same pieces as the other windows.
namespace tarvex_ui::app::requests {

using SettingsWindowUpdate =
    WindowUpdate<windows::settings_window::Message, windows::settings_window::Outcome>;

[[nodiscard]] tarvex_toolkit::window::Settings settings_window_settings();

[[nodiscard]] std::string settings_window_title(const windows::settings_window::State& state);

/// The settings window listens to nothing.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<windows::settings_window::Message>
settings_window_subscription(const windows::settings_window::State& state);

/// The window's update, with no request where its outcome is std::monostate.
[[nodiscard]] SettingsWindowUpdate
settings_window_update(windows::settings_window::State& state,
                       windows::settings_window::Message message);

} // namespace tarvex_ui::app::requests
