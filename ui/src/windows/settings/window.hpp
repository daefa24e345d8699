#pragma once

#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/settings/message.hpp"
#include "windows/settings/state.hpp"
#include "windows/settings/update.hpp"
#include "windows/settings/view.hpp"

#include <string>

/// The settings window as the application sees it: its state, messages and requests, update,
/// view, and what the application opens it with.
namespace tarvex_ui::windows::settings {

/// How the window opens: framed by the desktop, no smaller than its pages need.
[[nodiscard]] tarvex_toolkit::window::Settings settings_window_settings();

[[nodiscard]] std::string settings_window_title(const State& state);

/// The window listens to nothing: every answer it waits for comes from its own tasks.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
settings_window_subscription(const State& state);

} // namespace tarvex_ui::windows::settings
