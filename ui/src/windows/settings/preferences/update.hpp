#pragma once

#include "task/task.hpp"
#include "windows/settings/preferences/message.hpp"
#include "windows/window_update.hpp"

namespace tarvex_ui::windows::settings::preferences {

using Update = WindowUpdate<Message, Request>;

/// Entering the section: lists the system's fonts unless they already are.
[[nodiscard]] tarvex_toolkit::task::Task<Message> preferences_open(const State& state);

/// The inputs, their commits and the theme adjustments. A commit of a text that is no valid
/// value changes nothing.
[[nodiscard]] Update preferences_update(State& state, Message message);

} // namespace tarvex_ui::windows::settings::preferences
