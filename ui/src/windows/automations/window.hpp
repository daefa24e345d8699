#pragma once

#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/automations/update.hpp"
#include "windows/automations/view.hpp"

#include <string>

namespace tarvex_ui::windows::automations {

[[nodiscard]] tarvex_toolkit::window::Settings automations_window_settings();

[[nodiscard]] std::string automations_window_title(const State& state);

[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
automations_window_subscription(const State& state);

} // namespace tarvex_ui::windows::automations
