#pragma once

// Script callback, widget callback and link click arms.

#include "error/error.hpp"
#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/script_engine.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string_view>

namespace tarvex_core::session::runtime::dispatch {

/// The outcome of a finished script call of `isolate`: a failure is echoed behind
/// `error_prefix`, a throw is echoed as thrown, and a returned string runs through the aliases
/// at `depth` + 1, one command per line, so a script cannot put two commands into one write;
/// an isolate that may not send has its returned string refused (`refuse_send`).
[[nodiscard]] DispatchOutcome finish_script_call(SessionRuntimeState& state,
                                                 tarvex_platform::Result<ScriptCallEnd> end,
                                                 const IsolateId& isolate, std::uint32_t depth,
                                                 std::string_view error_prefix);

/// Runs an automation's compiled body; a capturing alias body consumes its command.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RunMatchCallback call);
/// Calls an automation's or a delivery's script function, as above.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RunScriptCallback call);
/// A script-built widget reported an event to its callback.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CallScriptFunction call);
/// Runs the link's callback here, or forwards the click to the session whose script made it.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::LinkClicked click);

} // namespace tarvex_core::session::runtime::dispatch
