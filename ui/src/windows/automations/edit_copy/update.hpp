#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/edit_copy/message.hpp"
#include "windows/automations/edit_copy/state.hpp"
#include "windows/automations/page_update.hpp"

namespace tarvex_ui::windows::automations::edit_copy {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of "Edit a copy" of the open installed package.
[[nodiscard]] PageUpdate edit_copy_update(EditCopyState& state, Message message,
                                          const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::edit_copy
