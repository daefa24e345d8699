#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/session/message.hpp"
#include "windows/automations/session/state.hpp"

// What the window's session sends (its running automations and store snapshots), the store
// page's tree, and the session's inspector.

namespace tarvex_ui::windows::automations::session {

[[nodiscard]] OwnPageUpdate<Message> session_update(SessionState& state, Message message,
                                                    const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::session
