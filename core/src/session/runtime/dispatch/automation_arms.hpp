#pragma once

// Automation registration and hotkey arms.

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

namespace tarvex_core::session::runtime::dispatch {

/// Compiles a script body where there is one, then creates or replaces the alias or trigger;
/// a body or pattern that does not compile is an `Error` and changes nothing.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateAlias create);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateScriptAlias create);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateTrigger create);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateScriptTrigger create);
/// These four ignore an automation that does not exist.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SetAliasEnabled change);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SetTriggerEnabled change);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemoveAlias remove);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemoveTrigger remove);

/// Registers the hotkey under a new id and tells the GUI, after telling it the replaced one's
/// id is gone. A script body that does not compile leaves a hotkey that does nothing.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CreateHotkey create);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemoveHotkey remove);
/// Runs the hotkey's commands or script; a disabled hotkey does nothing.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::HotkeyPressed press);

} // namespace tarvex_core::session::runtime::dispatch
