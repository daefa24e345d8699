#pragma once

#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>

namespace tarvex_core::session::runtime {

/// An idle run loop wakes at least this often.
constexpr std::chrono::milliseconds kRunLoopTick{500};
/// Script event-loop polls that made progress, at most, per turn.
constexpr int kMaxPollsPerTurn = 16;

/// One run of a session's run loop, for one script generation: start-up (session log, start-up
/// output, `RuntimeReady`), then turns that each pump the scripts, forward what they queued,
/// deliver store watches and dispatch at most one action; while a received chunk waits behind
/// the work of one of its lines, a turn only dispatches. Output goes to the GUI in batches:
/// after start-up, before every idle wait and whenever 4096 updates are pending. Answers true
/// when an action asked for a reload, false when one closed the session; nothing else ends it.
/// `state` must outlive the run: the runtime thread owns it and awaits this to the end.
[[nodiscard]] boost::asio::awaitable<bool> session_run(SessionRuntimeState& state);

} // namespace tarvex_core::session::runtime
