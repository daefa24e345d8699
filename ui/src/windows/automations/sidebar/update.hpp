#pragma once

#include "windows/automations/steps.hpp"

// The sidebar's groups, filter, sections and scrolling.

namespace tarvex_ui::windows::automations::sidebar {

[[nodiscard]] Update sidebar_update(State& state, Message message);

/// Brings the selected row into view: whatever changed the selection (a click, a key, a
/// palette jump), its row is shown.
void reveal_selection(State& state);

} // namespace tarvex_ui::windows::automations::sidebar
