/*
 * Opens, updates, closes, echoes to and clears panes, on behalf of this session's scripts or those
 * of another. Actions that report a finished change are turned into GUI events; the remote ones
 * first change the registry `state.panes` and then send the event that fits the result. Echo and
 * clear requests go through `terminal_target`, which finds the pane and turns down widgets panes.
 * A refused request is at most logged and the run loop carries on; only a failed flush or delivery
 * becomes an `Error`.
 */
#include "session/runtime/dispatch/pane_arms.hpp"

#include "logging/log.hpp"
#include "session/runtime/dispatch/dispatch_steps.hpp"
#include "session/runtime/runtime_output.hpp"
#include "variant/overloaded.hpp"

#include <string>
#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

using tarvex_platform::variant::Overloaded;

// How log lines name a target: its name, or its name id.
std::string target_label(const PaneTarget& target) {
    // A target given by name id is shown as its digits, so id 7 reads as pane '7' in the log.
    return std::visit(Overloaded{[](PaneNameId id) { return std::to_string(id); },
                                 [](const SharedText& name) { return name.str(); }},
                      target.pane);
}

// What the echo and clear arms say when a target cannot take lines.
struct DropTexts {
    // Both texts stop after an opening quote; `terminal_target` adds the label and the closing
    // quote, as in "Dropping clear of unknown pane 'chat'". A new set of texts has to end the same
    // way.
    std::string_view unknown;
    std::string_view widgets;
};
constexpr DropTexts kEchoDrops{"Dropping echo to unknown pane '",
                               "Dropping echo to widgets pane '"};
constexpr DropTexts kStyledEchoDrops{"Dropping styled echo to unknown pane '",
                                     "Dropping styled echo to widgets pane '"};
constexpr DropTexts kClearDrops{"Dropping clear of unknown pane '",
                                "Dropping clear of widgets pane '"};

// The terminal pane that takes the request, or none after the warning that it cannot.
std::optional<PaneEntry> terminal_target(const SessionRuntimeState& state, const PaneTarget& target,
                                         const PaneOwner& owner, const DropTexts& drops) {
    // Returns a copy of the registry's entry, so callers can keep using its id and `is_main`
    // without holding on to the registry. The lookup has to succeed before the kind can be read.
    std::optional<PaneEntry> pane = resolve_echo_target(state, target, owner);
    if (!pane) {
        logging::warn(kLog, "{}{}'", drops.unknown, target_label(target));
        return std::nullopt;
    }
    if (pane->kind == PaneKind::Widgets) {
        logging::warn(kLog, "{}{}'", drops.widgets, target_label(target));
        return std::nullopt;
    }
    return pane;
}

// Events are built as named values before they are awaited on: g++ 12 can destroy a temporary
// in a co_await operand twice. No co_await sits in an if's initialiser either, which g++ 12
// miscompiles.
boost::asio::awaitable<DispatchOutcome> flush_then_remove(SessionRuntimeState& state, PaneId pane) {
    // Needs nothing but the id, so it also works for a pane that has already left the registry, as
    // after a remote close. If the flush fails, the removal is not announced.
    auto delivered = co_await flush_and_deliver(state);
    if (!delivered) co_return outcome_of(std::move(delivered));
    SessionEvent removed = event::PaneRemoved{pane};
    co_return outcome_of(co_await deliver_event(state, std::move(removed)));
}

} // namespace

// `owner` counts only for a target given by name, where it selects whose pane is meant. A name id
// is looked up the same way for every owner.
std::optional<PaneEntry> resolve_echo_target(const SessionRuntimeState& state,
                                             const PaneTarget& target, const PaneOwner& owner) {
    return std::visit(
        Overloaded{[&](PaneNameId id) { return state.panes.resolve_name_id(id); },
                   [&](const SharedText& name) { return state.panes.resolve(owner, name.view()); }},
        target.pane);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneCreated created) {
    // The registry is not touched here; the arm only passes on the pane along with where and how
    // large it is to open.
    SessionEvent opened = event::PaneOpened{std::move(created.pane), created.reference_pane,
                                            created.direction, created.size};
    co_return outcome_of(co_await deliver_event(state, std::move(opened)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneChanged changed) {
    SessionEvent updated = event::PaneUpdated{std::move(changed.pane)};
    co_return outcome_of(co_await deliver_event(state, std::move(updated)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneClosed closed) {
    co_return co_await flush_then_remove(state, closed.pane);
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemotePaneSplit split) {
    // There are four ways on from here: an error is logged, a new pane is opened in the GUI, an
    // existing pane that changed is updated, and an existing pane that stayed the same sends
    // nothing. `created` is tested first, so a new pane gets `PaneOpened` alone.
    auto outcome = state.panes.split(split.owner, split.name.view(), split.kind, split.title_bar);
    if (!outcome) {
        logging::warn(kLog, "Cross-session pane split '{}' refused: {}", split.name.view(),
                      pane_error_display(outcome.error()));
        co_return DispatchOutcome{};
    }
    if (outcome->created) {
        // The reference pane is looked up by name under the same owner as the new pane. If that
        // name finds nothing, the split is placed against the main pane, so the GUI always gets a
        // pane to open it next to.
        const std::optional<PaneEntry> reference =
            state.panes.resolve(split.owner, split.reference_pane.view());
        SessionEvent opened =
            event::PaneOpened{std::move(outcome->pane), reference ? reference->id : kMainPaneId,
                              split.direction, split.size};
        co_return outcome_of(co_await deliver_event(state, std::move(opened)));
    }
    if (!outcome->changed) co_return DispatchOutcome{};
    SessionEvent updated = event::PaneUpdated{std::move(outcome->pane)};
    co_return outcome_of(co_await deliver_event(state, std::move(updated)));
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::RemotePaneClose close) {
    auto closed = state.panes.close(pane_owner_of(close.isolate), close.name.view());
    // The registry has closed the pane at this point and answered its id; what is left is to flush
    // and tell the GUI.
    if (closed) co_return co_await flush_then_remove(state, *closed);
    // Closing the same name twice is therefore quiet the second time, while any other refusal
    // leaves a warning. Neither is an `Error`.
    if (!std::holds_alternative<PaneError::NotFound>(closed.error().value)) {
        logging::warn(kLog, "Cross-session pane close '{}' refused: {}", close.name.view(),
                      pane_error_display(closed.error()));
    }
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneEcho echo) {
    const auto pane = terminal_target(state, echo.target, pane_owner_of(echo.isolate), kEchoDrops);
    if (!pane) co_return DispatchOutcome{};
    // Text for the main pane takes the session's general echo path; any other pane is written to
    // by id, in the echo colour. The arm does not call `flush_and_deliver`, unlike the one for
    // clearing.
    if (pane->is_main) {
        runtime_echo_text(state, echo.text.view());
    } else {
        state.output.echo_to_pane(pane->id, echo.text.view(), Color::Echo{});
    }
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneEchoStyled echo) {
    const auto pane =
        terminal_target(state, echo.target, pane_owner_of(echo.isolate), kStyledEchoDrops);
    // The target is resolved before the lines are checked, so a bad target is warned about even
    // when there is nothing to echo. Missing lines are skipped without a warning, and the check
    // guards the dereferences below.
    if (!pane || !echo.lines) co_return DispatchOutcome{};
    if (pane->is_main) {
        state.output.echo_lines(*echo.lines);
    } else {
        state.output.echo_lines_to_pane(pane->id, *echo.lines);
    }
    co_return DispatchOutcome{};
}

boost::asio::awaitable<DispatchOutcome> dispatch_action(SessionRuntimeState& state,
                                                        action::PaneClear clear) {
    const auto pane =
        terminal_target(state, clear.target, pane_owner_of(clear.isolate), kClearDrops);
    if (!pane) co_return DispatchOutcome{};
    // The main pane needs no branch of its own here: it is cleared by its id like the rest.
    state.output.clear_pane(pane->id);
    // The clear itself only changes the output state; a failure to get it to the GUI is answered
    // as an `Error`.
    co_return outcome_of(co_await flush_and_deliver(state));
}

} // namespace tarvex_core::session::runtime::dispatch
