#pragma once

#include "sessions/session_records.hpp"
#include "task/task.hpp"
#include "windows/automations/session/message.hpp"

// The session inspector's start, on the blocking pool.

namespace tarvex_ui::windows::automations::session {

using Task = tarvex_toolkit::task::Task<Message>;

/// Starts the script inspector of `session` when it has one; answers `InspectorLookedUp`.
[[nodiscard]] Task launch_inspector(sessions::SessionId session);

} // namespace tarvex_ui::windows::automations::session
