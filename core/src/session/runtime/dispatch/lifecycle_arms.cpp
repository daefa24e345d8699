/*
 * Handles changes to the session as a whole: connection, password mode, settings, flushing, the
 * pane sweep and the end of the runtime. Where an arm has several things to do, it changes the
 * state first, then tells the GUI through `deliver_event`, and leaves script callbacks to the run
 * loop as follow-ups. A failed delivery ends the arm with an `Error`: the scripts are not told,
 * but the state already written stays. Reload and close are only answered as outcomes, for the run
 * loop to act on.
 */
#include "session/runtime/dispatch/lifecycle_arms.hpp"

#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/dispatch/protocol_arms.hpp"
#include "session/runtime/runtime_output.hpp"

#include <utility>

namespace tarvex_core::session::runtime::dispatch {

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Connected /*connected*/) {
    state.connected = true;
    SessionEvent connected = event::Connected{};
    // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
    auto delivered = co_await deliver_event(state, std::move(connected));
    if (!delivered) co_return outcome_of(std::move(delivered));
    co_return raise_script_event(state, "sys:connect", std::string(kEmptyPayload));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Disconnected /*disconnected*/) {
    state.connected = false;
    // Cleared without a `PasswordModeChanged` event; from this arm the GUI gets only
    // `Disconnected`. A later switch to password mode therefore counts as a change again.
    state.password_mode = false;
    // The output is settled in these four steps before the GUI and the listeners hear of the
    // disconnect. The log's open line is written while the partial line is still held.
    state.output.end_received_text();
    state.output.release_held_echoes();
    session_log_write_open_line(state);
    state.output.release_held_partial_line();
    SessionEvent disconnected = event::Disconnected{};
    auto delivered = co_await deliver_event(state, std::move(disconnected));
    if (!delivered) co_return outcome_of(std::move(delivered));
    // Listeners run in this order: "sys:disconnect", "gmcp:closed", "msdp:closed".
    std::vector<RuntimeAction> deliveries =
        state.scripts->raise_event("sys:disconnect", std::string(kEmptyPayload));
    // Called only after `raise_event` has returned, which puts the protocol callbacks behind those
    // of "sys:disconnect". With one listener for each of the three events and both protocols on,
    // the list holds three actions; a protocol that was off adds none.
    for (RuntimeAction& closed : close_protocols(state))
        deliveries.push_back(std::move(closed));
    // Keeps the rule that `FollowUps` is never an empty list.
    if (deliveries.empty()) co_return DispatchOutcome{};
    co_return DispatchOutcome{DispatchOutcome::FollowUps{std::move(deliveries)}};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PasswordMode mode) {
    // A repeat of the present mode ends here, so the GUI hears of real changes only: starting from
    // off, the actions on, on, off give two events.
    if (state.password_mode == mode.on) co_return DispatchOutcome{};
    state.password_mode = mode.on;
    SessionEvent changed = event::PasswordModeChanged{mode.on};
    co_return outcome_of(co_await deliver_event(state, std::move(changed)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::FlushOutput /*flush*/) {
    co_return outcome_of(co_await flush_and_deliver(state));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SettingsChanged settings) {
    // Has to come before the next line, which moves the text out of `settings`; in the other order
    // this view would look at a moved-from value.
    state.automations->set_command_separator(settings.command_separator.view());
    state.command_separator = std::move(settings.command_separator);
    state.raw_line_prefix = std::move(settings.raw_line_prefix);
    session_log_set_enabled(state, settings.logging_enabled);
    // Absent script settings leave the present ones alone. New values are written into the
    // existing object instead of replacing it, so whoever holds that object sees them.
    if (settings.script_settings) *state.script_settings = *settings.script_settings;
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::SweepPanes /*sweep*/) {
    const std::vector<PaneId> removed = state.panes.sweep_unclaimed();
    if (removed.empty()) co_return DispatchOutcome{};
    // One flush serves all removed panes and comes before the first `PaneRemoved`. With nothing
    // removed, the arm has already returned without flushing.
    auto flushed = co_await flush_and_deliver(state);
    if (!flushed) co_return outcome_of(std::move(flushed));
    // The registry has let go of all these panes by now; the loop only announces them, one event
    // each, and stops at the first delivery that fails.
    for (const PaneId pane : removed) {
        SessionEvent pane_removed = event::PaneRemoved{pane};
        auto delivered = co_await deliver_event(state, std::move(pane_removed));
        if (!delivered) co_return outcome_of(std::move(delivered));
    }
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::Reload /*reload*/) {
    // What the line under processing still had queued dies with the scripts; its echoes stay.
    state.output.release_held_echoes();
    co_return DispatchOutcome{DispatchOutcome::Reload{}};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& /*state*/,
                                                        action::Close /*close*/) {
    co_return DispatchOutcome{DispatchOutcome::Close{}};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& /*state*/,
                                                        action::Nop /*nop*/) {
    co_return DispatchOutcome{};
}

} // namespace tarvex_core::session::runtime::dispatch
