#pragma once

#include "task/task.hpp"
#include "windows/settings/security/message.hpp"

namespace tarvex_ui::windows::settings::security {

/// Entering the section: lists the keys and sessions unless the keys already are.
[[nodiscard]] tarvex_toolkit::task::Task<Message> security_open(State& state);

/// Handles one message: creating and revoking ask the service, and each answer shows its
/// result or its failure; a revocation lists the keys and sessions again.
[[nodiscard]] tarvex_toolkit::task::Task<Message> security_update(State& state, Message message);

} // namespace tarvex_ui::windows::settings::security
