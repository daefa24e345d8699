#pragma once

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

namespace tarvex_core::session::runtime::dispatch {

/// Starts a connection task for a new handle, then lets the previous connection go.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Connect connect);
/// Fires the live connection's shutdown signal; the handle stays until the next connect.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Disconnect disconnect);
/// Runs the triggers and "sys:receive" listeners, then queues the line's commit behind them.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ReceivedLine received);
/// Runs the prompt triggers; the commit of the prompt is queued behind them.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PartialLine partial);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EndPartialLine end);
/// Applies the scripts' edits and routing to the line and shows it.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitLine commit);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitPartialLine commit);
/// Edits a committed line still among the recent lines; the GUI hears of the edit either way.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EditLine edit);

} // namespace tarvex_core::session::runtime::dispatch
