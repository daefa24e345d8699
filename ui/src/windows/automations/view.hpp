#pragma once

#include "element/element.hpp"
#include "sessions/session_records.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"

namespace tarvex_ui::windows::automations {

/// The whole window: the sidebar beside the header, the unsaved-changes bar and the page; the
/// command palette over it while open, and the status toast over everything. The overview's
/// dot follows the window's session among `sessions`.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
automations_window_view(const State& state, const sessions::SessionRecords& sessions);

} // namespace tarvex_ui::windows::automations
