#pragma once

#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/update.hpp"
#include "windows/automations/view.hpp"

#include <string>

namespace tarvex_ui::windows::automations {

/// The window closes only when its update says so: unsaved edits hold the close button back.
[[nodiscard]] tarvex_toolkit::window::Settings automations_window_settings();

[[nodiscard]] std::string automations_window_title(const State& state);

/// The window's own keys and close button, the runtime automations of its session, and the
/// session's store snapshots while the store page is shown.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
automations_window_subscription(const State& state);

} // namespace tarvex_ui::windows::automations
