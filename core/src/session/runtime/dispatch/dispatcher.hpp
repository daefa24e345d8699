#pragma once

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

namespace tarvex_core::session::runtime {

/// Carries out one action against the session's state and answers what the run loop does
/// next. Actions from a connection that has since been replaced are dropped. An action kind
/// without a handler yet answers an `Error` naming it. Only the run loop calls this, awaiting
/// it to the end before it takes another action; `state` outlives the call.
[[nodiscard]] boost::asio::awaitable<DispatchOutcome>
dispatch_runtime_message(SessionRuntimeState& state, RuntimeAction action);

} // namespace tarvex_core::session::runtime
