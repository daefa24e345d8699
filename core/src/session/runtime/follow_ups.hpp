#pragma once

#include "session/runtime/action_queue.hpp"
#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <vector>

namespace tarvex_core::session::runtime {

/// The actions that run next, before anything from the runtime channel: what scripts queued
/// while an action was dispatched, then the follow-ups the dispatcher answered, all in front of
/// what was already waiting. Keeps its storage from one use to the next.
class FollowUpStack {
public:
    [[nodiscard]] bool empty() const { return next_last_.empty(); }
    /// Puts the actions of `queued` (emptied, keeping its storage), then `answered`, in that
    /// order, in front of those already waiting.
    void place(ActionQueue& queued, std::vector<RuntimeAction> answered = {});
    /// The next action; the stack must not be empty.
    [[nodiscard]] RuntimeAction take();
    /// Takes out the first waiting commit of a received line or prompt (`CommitLine`,
    /// `CommitPartialLine`), if one waits.
    [[nodiscard]] std::optional<RuntimeAction> take_line_commit();

private:
    // In reverse: the next action is the last one.
    std::vector<RuntimeAction> next_last_;
};

/// What ends a run of the run loop.
enum class RunEnd { Reload, Close };

/// Acts on the dispatcher's answer for one action: echoes an answered echo, logs and echoes an
/// error, and places what scripts queued meanwhile and the answered follow-ups on
/// `follow_ups`. For `Reload` and `Close` it answers the end of the run and drops what the
/// scripts queued; a reload first shows the received line or prompt whose commit still waits
/// on `follow_ups` (the one whose work asked for it), so the game's text is never lost to it.
[[nodiscard]] std::optional<RunEnd>
take_outcome(SessionRuntimeState& state, DispatchOutcome outcome, FollowUpStack& follow_ups);

/// Dispatches the follow-ups in order, what each one brings before the rest, until none is left
/// or one ends the run, which is then the answer. Output is flushed whenever the storm
/// threshold is reached. `state` and `follow_ups` must outlive the wait.
[[nodiscard]] boost::asio::awaitable<std::optional<RunEnd>>
run_follow_ups(SessionRuntimeState& state, FollowUpStack& follow_ups);

} // namespace tarvex_core::session::runtime
