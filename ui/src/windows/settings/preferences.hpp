#pragma once

#include "windows/settings/settings_window.hpp"

namespace tarvex_ui::windows::settings {

/// The preference messages: the inputs, their commits and the theme adjustments.
[[nodiscard]] Update update_preferences(State& state, Message message);

} // namespace tarvex_ui::windows::settings
