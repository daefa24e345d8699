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
/// Takes the text of one received chunk through every per-line rule, piece by piece: a line
/// runs its triggers and listeners, then what they queued, then its commit, all before the next
/// piece; a line that queued nothing is committed at once. A piece that queued work, or output
/// that reached the storm threshold, ends the dispatch: the chunk is answered as a follow-up
/// behind that work and goes on from the next piece. Pieces of a connection replaced meanwhile
/// are dropped. A chunk's end flushes the output.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::ReceivedChunk chunk);
/// Applies the scripts' edits and routing to the line and shows it.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitLine commit);
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::CommitPartialLine commit);
/// Shows the received line or prompt of `commit` (a `CommitLine` or `CommitPartialLine`, and
/// nothing for any other action) with the edits and routing its work asked for and the echoes
/// held for it: the line whose work ended the run in a reload.
void commit_before_reload(SessionRuntimeState& state, RuntimeAction commit);
/// Puts `chunk` (a `ReceivedChunk` waiting behind a piece's work, and nothing for any other
/// action) in front of the inbox, so the next run goes on with its remaining pieces.
void keep_for_next_run(SessionRuntimeState& state, RuntimeAction chunk);
/// Edits a committed line still among the recent lines; the GUI hears of the edit either way.
boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::EditLine edit);

} // namespace tarvex_core::session::runtime::dispatch
