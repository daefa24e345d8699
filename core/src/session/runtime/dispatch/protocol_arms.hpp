#pragma once

// GMCP and MSDP arms.

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime::dispatch {

/// Stores the message under the gmcp producer; its notices are echoed after this dispatch.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpReceived received);
/// GMCP is on: the store's gmcp root starts empty, the modules scripts enabled are requested
/// again, and "gmcp:ready" is raised (every time, also when it was on already).
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpEnabled enabled);
/// GMCP is off; "gmcp:closed" only when it was on.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpDisabled disabled);
/// A script's message goes out only while GMCP is on; the first refusal is echoed once.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpSend send);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpEnableModule enable);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpDisableModule disable);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::GmcpMergeKeys keys);
/// Stores the reported variables under the msdp producer; notices are echoed after this.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MsdpReceived received);
/// MSDP is on: the store's msdp root starts empty and "msdp:ready" is raised.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MsdpEnabled enabled);
/// MSDP is off; "msdp:closed" only when it was on.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::MsdpDisabled disabled);

/// Writes a finished GMCP frame to the live connection. An empty frame is nothing to send;
/// without a connection, or when the connection refuses it, the frame is dropped with a
/// warning. Nobody else is told.
void runtime_send_gmcp(SessionRuntimeState& state, std::string frame);

/// One `Echo` per notice, in order, at the back of the action queue: they show after the
/// current dispatch.
void queue_echo_notices(ActionQueue& queue, std::vector<std::string> notices);

/// The connection ended: GMCP and MSDP go off. Answers the deliveries of "gmcp:closed" and
/// then "msdp:closed", each only for a protocol that was on.
[[nodiscard]] std::vector<RuntimeAction> close_protocols(SessionRuntimeState& state);

} // namespace tarvex_core::session::runtime::dispatch
