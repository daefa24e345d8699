#pragma once

#include "windows/settings/settings_window.hpp"

namespace tarvex_ui::windows::settings {

/// The sign-in, nickname, sign-out and security messages.
[[nodiscard]] Update update_account(State& state, Message message);

/// Starts the listing of API keys and sessions.
[[nodiscard]] tarvex_toolkit::task::Task<Message> reload_security(const State& state);

} // namespace tarvex_ui::windows::settings
