#pragma once

#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/main_window/update.hpp"
#include "windows/main_window/view.hpp"

#include <string>

namespace tarvex_ui::windows::main_window {

/// A frameless window: the view draws its title bar and resize grips.
[[nodiscard]] tarvex_toolkit::window::Settings main_window_settings();

[[nodiscard]] std::string main_window_title(const State& state);

/// The window's background sources: its resize events and, while its dialog is open, the
/// Escape, Tab and Shift+Tab keys that no widget used.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
main_window_subscription(const State& state);

} // namespace tarvex_ui::windows::main_window
