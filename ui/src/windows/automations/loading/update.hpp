#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/loading/message.hpp"
#include "windows/automations/loading/state.hpp"
#include "windows/automations/loading/tasks.hpp"
#include "windows/automations/page_update.hpp"

// The reads of the server's files, modules and settings, and the order the changes to the
// files are made in.

namespace tarvex_ui::windows::automations::loading {

using LoadingUpdate = OwnPageUpdate<Message>;

[[nodiscard]] LoadingUpdate loading_update(LoadingState& state, Message message,
                                           const AutomationsContext& context);

/// Reads everything again, and every session of the server reloads its automations.
[[nodiscard]] LoadingUpdate reload_all(const AutomationsContext& context);

/// Makes `change` in the server's files now, or after the changes before it.
[[nodiscard]] Task start_change(LoadingState& state, files::FileChange change,
                                const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::loading
