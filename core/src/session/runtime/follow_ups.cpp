/*
 * Holds the actions that must run before new runtime input and applies each dispatch outcome to
 * them. The stack keeps its actions in reverse, so that taking the next one is a pop from the
 * back, and each way in or out keeps the count of waiting received chunks correct. `take_outcome`
 * either places queued and answered actions on the stack or ends the run; before a reload it first
 * rescues received text from the stack.
 */
#include "session/runtime/follow_ups.hpp"

#include "logging/log.hpp"
#include "session/runtime/dispatch/connect_and_line_arms.hpp"
#include "session/runtime/runtime_output.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace tarvex_core::session::runtime {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

bool is_received_chunk(const RuntimeAction& action) {
    return std::holds_alternative<action::ReceivedChunk>(action);
}

} // namespace

// The one way onto the stack; adding to `next_last_` elsewhere would leave `chunks_waiting_`
// wrong.
void FollowUpStack::push(RuntimeAction action) {
    if (is_received_chunk(action)) ++chunks_waiting_;
    next_last_.push_back(std::move(action));
}

void FollowUpStack::place(ActionQueue& queued, std::vector<RuntimeAction> answered) {
    // Pushes back to front, answered before queued. With z waiting, a and b queued, and c and d
    // answered, the vector becomes z, d, c, b, a, and the actions are taken as a, b, c, d, z.
    for (auto action = answered.rbegin(); action != answered.rend(); ++action)
        push(std::move(*action));
    for (std::size_t left = queued.size(); left > 0; --left)
        push(std::move(queued[left - 1]));
    // The elements were moved from; left in the queue, they would be placed again next time.
    queued.clear();
}

RuntimeAction FollowUpStack::take() {
    RuntimeAction next = std::move(next_last_.back());
    next_last_.pop_back();
    if (is_received_chunk(next)) --chunks_waiting_;
    return next;
}

template <typename Wanted> std::optional<RuntimeAction> FollowUpStack::take_first(Wanted wanted) {
    // Searching from the back finds the match that would run soonest.
    const auto found = std::find_if(next_last_.rbegin(), next_last_.rend(), wanted);
    if (found == next_last_.rend()) return std::nullopt;
    RuntimeAction taken = std::move(*found);
    // A reverse iterator's base lies one element further on. For a match at index 2,
    // `found.base()` is index 3, and stepping on once gives index 2, the element to erase.
    next_last_.erase(std::next(found).base());
    if (is_received_chunk(taken)) --chunks_waiting_;
    return taken;
}

std::optional<RuntimeAction> FollowUpStack::take_line_commit() {
    return take_first([](const RuntimeAction& a) {
        return std::holds_alternative<action::CommitLine>(a) ||
               std::holds_alternative<action::CommitPartialLine>(a);
    });
}

std::optional<RuntimeAction> FollowUpStack::take_received_chunk() {
    return take_first(is_received_chunk);
}

std::optional<RunEnd> take_outcome(SessionRuntimeState& state, DispatchOutcome outcome,
                                   FollowUpStack& follow_ups) {
    auto& value = outcome.value;
    if (std::holds_alternative<DispatchOutcome::Reload>(value)) {
        state.script_actions.clear();
        // The commit goes before the chunk, because its line comes earlier in the game's text than
        // the rest.
        if (auto commit = follow_ups.take_line_commit()) {
            dispatch::commit_before_reload(state, std::move(*commit));
        }
        if (auto rest = follow_ups.take_received_chunk()) {
            dispatch::keep_for_next_run(state, std::move(*rest));
        }
        return RunEnd::Reload;
    }
    if (std::holds_alternative<DispatchOutcome::Close>(value)) {
        state.script_actions.clear();
        return RunEnd::Close;
    }
    // Stays empty for `Continue`, echoes and errors, yet `place` still runs so that actions queued
    // by scripts are not left behind.
    std::vector<RuntimeAction> answered;
    if (auto* echo = std::get_if<DispatchOutcome::Echo>(&value)) {
        runtime_echo_text(state, echo->text.view());
    } else if (auto* more = std::get_if<DispatchOutcome::FollowUps>(&value)) {
        answered = std::move(more->actions);
    } else if (auto* failure = std::get_if<DispatchOutcome::Error>(&value)) {
        const std::string text = "Error in runtime: " + failure->error.short_text();
        logging::warn(kLog, "{}", text);
        runtime_echo_text(state, text);
    }
    follow_ups.place(state.script_actions, std::move(answered));
    return std::nullopt;
}

} // namespace tarvex_core::session::runtime
