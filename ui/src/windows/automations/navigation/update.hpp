#pragma once

#include "windows/automations/steps.hpp"

// Opening a page. The unsaved-edits guard is the window's: a navigation reaches this only when
// nothing is unsaved, or once the user discards.

namespace tarvex_ui::windows::automations::navigation {

[[nodiscard]] Update navigation_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations::navigation
