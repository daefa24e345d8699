#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/uninstall/message.hpp"
#include "windows/automations/uninstall/state.hpp"

namespace tarvex_ui::windows::automations::uninstall {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of an installed package's uninstall.
[[nodiscard]] PageUpdate uninstall_update(UninstallState& state, Message message,
                                          const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::uninstall
