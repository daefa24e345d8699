#pragma once

// Pane arms.

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace tarvex_core::session::runtime::dispatch {

/// The session's own scripts split a pane: the GUI opens it.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneCreated created);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneChanged changed);
/// What was routed to the pane is flushed before the GUI removes it.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneClosed closed);
/// A script of another session splits a pane here, under its own owner; refusals are logged.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemotePaneSplit split);
/// A script of another session closes a pane here; an unknown name is no error.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemotePaneClose close);
/// Echo lines into a terminal pane of this session; unknown and widgets panes are skipped
/// with a warning.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneEcho echo);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneEchoStyled echo);
/// Clears a terminal pane of this session and flushes at once.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneClear clear);

/// The live pane of this session that `target` names: a name id through the registry's table,
/// a name for `owner` ("main" for everyone). None when no such pane lives here, so a request
/// can never reach a pane by a bare number.
[[nodiscard]] std::optional<PaneEntry> resolve_echo_target(const SessionRuntimeState& state,
                                                           const PaneTarget& target,
                                                           const PaneOwner& owner);

} // namespace tarvex_core::session::runtime::dispatch
