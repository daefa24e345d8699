#pragma once

#include "session/runtime/action_queue.hpp"
#include "session/runtime/dispatch_outcome.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace tarvex_core::session::runtime {

/// The actions that run next, before anything from the runtime channel: what scripts queued
/// while an action was dispatched, then the follow-ups the dispatcher answered, all in front of
/// what was already waiting. Keeps its storage from one use to the next.
class FollowUpStack {
public:
    [[nodiscard]] bool empty() const { return next_last_.empty(); }
    /// A received chunk waits among them, to go on once the work of one of its pieces is done.
    [[nodiscard]] bool holds_received_text() const { return chunks_waiting_ > 0; }
    /// Puts the actions of `queued` (emptied, keeping its storage), then `answered`, in that
    /// order, in front of those already waiting.
    void place(ActionQueue& queued, std::vector<RuntimeAction> answered = {});
    /// The next action; the stack must not be empty.
    [[nodiscard]] RuntimeAction take();
    /// Takes out the first waiting commit of a received line or prompt (`CommitLine`,
    /// `CommitPartialLine`), if one waits.
    [[nodiscard]] std::optional<RuntimeAction> take_line_commit();
    /// Takes out the first waiting received chunk, if one waits.
    [[nodiscard]] std::optional<RuntimeAction> take_received_chunk();

private:
    template <typename Wanted> std::optional<RuntimeAction> take_first(Wanted wanted);
    void push(RuntimeAction action);

    // In reverse: the next action is the last one.
    std::vector<RuntimeAction> next_last_;
    std::size_t chunks_waiting_ = 0;
};

/// What ends a run of the run loop.
enum class RunEnd { Reload, Close };

/// Acts on the dispatcher's answer for one action: echoes an answered echo, logs and echoes an
/// error, and places what scripts queued meanwhile and the answered follow-ups on
/// `follow_ups`. For `Reload` and `Close` it answers the end of the run and drops what the
/// scripts queued; a reload first shows the received line or prompt whose commit still waits
/// on `follow_ups` (the one whose work asked for it), so the game's text is never lost to it,
/// and leaves the rest of the received chunk it came in for the next run.
[[nodiscard]] std::optional<RunEnd>
take_outcome(SessionRuntimeState& state, DispatchOutcome outcome, FollowUpStack& follow_ups);

} // namespace tarvex_core::session::runtime
