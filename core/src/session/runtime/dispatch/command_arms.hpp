#pragma once

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::dispatch {

/// Typed input: raw (after the raw-line prefix) is sent as is; "=" input passes the aliases as
/// one command; anything else becomes one `ProcessCommand` per command, in order.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommandInput input);
/// One command through the aliases, then "sys:send" for its listeners.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ProcessCommand command);
/// Writes the command unless an alias captured it.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SendUnlessCaptured send);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SendRaw send);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SendMasked send);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Echo echo);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EchoStyled echo);

} // namespace tarvex_core::session::runtime::dispatch
