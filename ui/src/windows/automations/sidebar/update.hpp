#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/sidebar/message.hpp"
#include "windows/automations/sidebar/state.hpp"

// The sidebar's groups, filter, sections and scrolling.

namespace tarvex_ui::windows::automations::sidebar {

/// The sidebar's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of the sidebar. The rows that open a page do it through the steps, not
/// as a navigation, so unsaved edits do not hold them.
[[nodiscard]] PageUpdate sidebar_update(SidebarState& state, Message message,
                                        const AutomationsContext& context);

/// Brings the selected row into view: whatever changed the selection (a click, a key, a
/// palette jump), its row is shown.
void reveal_selection(SidebarState& state, const AutomationsContext& context);

} // namespace tarvex_ui::windows::automations::sidebar
