#pragma once

#include "session/runtime/session_runtime_state.hpp"

namespace tarvex_core::session::runtime {

/// Once per run-loop turn: commits the store's open batch, queues its watch deliveries on the
/// session's own runtime channel behind what waits there, marks the catalogue dirty and, when
/// bound values changed, offers `StoreChanged` to the GUI. Never waits: a full output channel
/// drops the wake with a warning, and the GUI reads the bound values on its next redraw
/// anyway. A turn without store writes does nothing.
void deliver_store_watches(SessionRuntimeState& state);

} // namespace tarvex_core::session::runtime
