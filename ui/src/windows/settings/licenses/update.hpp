#pragma once

#include "task/task.hpp"
#include "windows/settings/licenses/message.hpp"
#include "windows/settings/licenses/state.hpp"

namespace tarvex_ui::windows::settings::licenses {

/// Entering the section: parses the notices unless they already are.
void licenses_open(State& state);

/// Links in the notices lead nowhere from the window, so no message asks for anything.
[[nodiscard]] tarvex_toolkit::task::Task<Message> licenses_update(State& state, Message message);

} // namespace tarvex_ui::windows::settings::licenses
