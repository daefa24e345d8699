#pragma once

#include "windows/automations/steps.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {

[[nodiscard]] Update private_shared_update(State& state, Message message);

/// Shows the page and, signed in, asks for both lists (shared with the account first).
[[nodiscard]] Update open_private_shared(State& state);

} // namespace tarvex_ui::windows::automations::private_and_shared
