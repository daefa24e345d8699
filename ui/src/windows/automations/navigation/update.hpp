#pragma once

#include "windows/automations/steps.hpp"

// Opening a page. The unsaved-edits guard is the window's: a navigation reaches this only when
// nothing is unsaved, or once the user discards. It is the window's routing, so it takes the
// window's state: it keeps none of its own, opens whichever page is asked for and does what that
// page's opener gives back.

namespace tarvex_ui::windows::automations::navigation {

[[nodiscard]] Update navigation_update(State& state, Message message);

} // namespace tarvex_ui::windows::automations::navigation
