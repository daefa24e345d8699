#include "session/runtime/follow_ups.hpp"

#include "logging/log.hpp"
#include "session/runtime/dispatch/connect_and_line_arms.hpp"
#include "session/runtime/dispatch/dispatcher.hpp"
#include "session/runtime/runtime_output.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace tarvex_core::session::runtime {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

} // namespace

void FollowUpStack::place(ActionQueue& queued, std::vector<RuntimeAction> answered) {
    for (auto action = answered.rbegin(); action != answered.rend(); ++action)
        next_last_.push_back(std::move(*action));
    for (std::size_t left = queued.size(); left > 0; --left)
        next_last_.push_back(std::move(queued[left - 1]));
    queued.clear();
}

RuntimeAction FollowUpStack::take() {
    RuntimeAction next = std::move(next_last_.back());
    next_last_.pop_back();
    return next;
}

std::optional<RuntimeAction> FollowUpStack::take_line_commit() {
    const auto commit = std::find_if(next_last_.rbegin(), next_last_.rend(), [](const auto& a) {
        return std::holds_alternative<action::CommitLine>(a) ||
               std::holds_alternative<action::CommitPartialLine>(a);
    });
    if (commit == next_last_.rend()) return std::nullopt;
    RuntimeAction taken = std::move(*commit);
    next_last_.erase(std::next(commit).base());
    return taken;
}

std::optional<RunEnd> take_outcome(SessionRuntimeState& state, DispatchOutcome outcome,
                                   FollowUpStack& follow_ups) {
    auto& value = outcome.value;
    if (std::holds_alternative<DispatchOutcome::Reload>(value)) {
        state.script_actions.clear();
        if (auto commit = follow_ups.take_line_commit()) {
            dispatch::commit_before_reload(state, std::move(*commit));
        }
        return RunEnd::Reload;
    }
    if (std::holds_alternative<DispatchOutcome::Close>(value)) {
        state.script_actions.clear();
        return RunEnd::Close;
    }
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

boost::asio::awaitable<std::optional<RunEnd>> run_follow_ups(SessionRuntimeState& state,
                                                             FollowUpStack& follow_ups) {
    while (!follow_ups.empty()) {
        // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
        RuntimeAction next = follow_ups.take();
        DispatchOutcome outcome = co_await dispatch_runtime_message(state, std::move(next));
        if (const auto end = take_outcome(state, std::move(outcome), follow_ups)) co_return end;
        if (state.output.should_flush()) {
            co_await flush_and_report(state, "Failed to flush storm-threshold buffer updates: ");
        }
    }
    co_return std::nullopt;
}

} // namespace tarvex_core::session::runtime
