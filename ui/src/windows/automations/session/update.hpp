#pragma once

#include "windows/automations/steps.hpp"

// What the window's session sends (its running automations and store snapshots), the store
// page's tree, and the session's inspector.

namespace tarvex_ui::windows::automations::session {

[[nodiscard]] Update session_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations::session
