#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/editing/message.hpp"
#include "windows/automations/page_update.hpp"

// Edits whatever editing page is open, and the answers to the unsaved-edits guard. It keeps no
// state: the script editor, the unsaved edits and the held navigation are the window's, as
// every editing page shares them.

namespace tarvex_ui::windows::automations::editing {

[[nodiscard]] PageUpdate editing_update(Message message, const AutomationsContext& context);

/// Whether `message` edits the open page's text, which then has unsaved edits.
[[nodiscard]] bool marks_unsaved(const Message& message);

} // namespace tarvex_ui::windows::automations::editing
