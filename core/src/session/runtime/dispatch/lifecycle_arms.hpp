#pragma once

#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

namespace tarvex_core::session::runtime::dispatch {

/// Tells the GUI, then raises "sys:connect".
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Connected connected);
/// Finishes the log's open line, tells the GUI, raises "sys:disconnect", then turns GMCP and
/// MSDP off ("gmcp:closed", "msdp:closed" for those that were on).
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Disconnected disconnected);
/// Typed lines stop (or start again) being echoed, logged and kept.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PasswordMode mode);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::FlushOutput flush);
/// New separator, raw-line prefix, logging switch and script settings, from the next input on.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SettingsChanged settings);
/// Removes the panes the rebuilt scripts did not split again, after flushing what they showed.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SweepPanes sweep);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Reload reload);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Close close);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Nop nop);

} // namespace tarvex_core::session::runtime::dispatch
