#pragma once

#include "windows/settings/message.hpp"
#include "windows/window_update.hpp"

namespace tarvex_ui::windows::settings {

using Update = WindowUpdate<Message, Request>;

/// Hands a section's message to the section; the first visit of a section loads what it
/// shows. A sign-in or sign-out forgets the keys, sessions and friends of the account before.
[[nodiscard]] Update settings_window_update(State& state, Message message);

} // namespace tarvex_ui::windows::settings
