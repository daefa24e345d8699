#pragma once

#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"
#include "windows/window_update.hpp"

#include <vector>

namespace tarvex_ui::windows::automations {

using Update = WindowUpdate<Message, Request>;

/// The window's first message, after reading the server's automations.
[[nodiscard]] Message automations_window_load(const State& state);

/// The start-up messages the application sends after the first one, in order.
[[nodiscard]] std::vector<Message> startup_messages();

[[nodiscard]] Update automations_window_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations
