#pragma once

#include "session/runtime/runtime_action.hpp"

#include <deque>

namespace tarvex_core::session::runtime {

/// The actions that scripts, the automations and the dispatcher queue on the session's runtime
/// thread. What is queued during a dispatch runs right after it; what scripts queue at other
/// times goes to the back of the runtime channel at the next turn.
using ActionQueue = std::deque<RuntimeAction>;

} // namespace tarvex_core::session::runtime
