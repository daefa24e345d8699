#include "session/runtime/run_loop.hpp"

#include "channel/channel_error.hpp"
#include "logging/log.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/automation/run_automations.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"
#include "session/runtime/dispatch/dispatcher.hpp"
#include "session/runtime/follow_ups.hpp"
#include "session/runtime/maps_loading.hpp"
#include "session/runtime/runtime_output.hpp"
#include "session/runtime/store_delivery.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace tarvex_core::session::runtime {

namespace {

namespace asio = boost::asio;
namespace channel = tarvex_platform::channel;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

using Clock = std::chrono::steady_clock;
/// A tick seen this late or less keeps its rhythm; a later one restarts it from now, so missed
/// ticks never arrive in a burst.
constexpr std::chrono::milliseconds kTickLateness{5};

std::string session_label(const SessionRuntimeState& state) {
    return fmt::format("Session [{}, {} - {}]", state.id, state.server_name.view(),
                       state.character_name.view());
}

class Tick {
public:
    explicit Tick(const asio::any_io_executor& executor) : timer_(executor), due_(Clock::now()) {}

    /// Completes at the next tick; cancelled, the same tick stays due.
    asio::awaitable<void> wait() {
        timer_.expires_at(due_);
        auto [error] = co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
        if (error) co_return;
        const Clock::time_point observed = Clock::now();
        due_ = (observed - due_ <= kTickLateness ? due_ : observed) + kRunLoopTick;
    }

private:
    asio::steady_timer timer_;
    Clock::time_point due_;
};

std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a,
                                          std::optional<Clock::time_point> b) {
    if (!a || !b) return a ? a : b;
    return std::min(*a, *b);
}

asio::awaitable<void> sleep_until(std::optional<Clock::time_point> deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_at(deadline.value_or(Clock::time_point::max()));
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

// Moves what arrives on the runtime channel into the inbox, everything available at once. The
// idle wait races timers against the inbox's wake-up, never against a receive, so losing a race
// cannot lose an action. Runs until the channel closes or the io_context is destroyed; the state
// outlives every resumption, as the io_context is not run after the state is gone.
asio::awaitable<void> pump_runtime_channel(SessionRuntimeState& state) {
    while (true) {
        auto received = co_await state.runtime_rx.receive();
        if (!received) co_return;
        state.inbox.push_back(std::move(*received));
        while (auto more = state.runtime_rx.try_receive())
            state.inbox.push_back(std::move(*more));
        state.inbox_wake->notify();
    }
}

std::optional<RuntimeAction> take_from_inbox(SessionRuntimeState& state) {
    if (state.inbox.empty()) return std::nullopt;
    RuntimeAction action = std::move(state.inbox.front());
    state.inbox.pop_front();
    return action;
}

void report_poll_error(SessionRuntimeState& state, const Error& error) {
    logging::warn(kLog, "Error in script engine event loop: {}", error.full_text());
    runtime_echo_warning(state, state.scripts->format_exception(error));
}

void pump_script_event_loop(SessionRuntimeState& state, int& turn_counter) {
    while (true) {
        EventLoopPoll poll = state.scripts->poll_event_loop();
        if (poll.state == EventLoopPoll::State::Pending) return;
        if (poll.error) {
            report_poll_error(state, *poll.error);
            return;
        }
        if (++turn_counter >= kMaxPollsPerTurn) return;
    }
}

// At start-up an error does not stop the polling: the scripts are still loading.
void pump_script_event_loop_initial(SessionRuntimeState& state) {
    for (int progressed = 0; progressed < kMaxPollsPerTurn; ++progressed) {
        EventLoopPoll poll = state.scripts->poll_event_loop();
        if (poll.state == EventLoopPoll::State::Pending) return;
        if (poll.error) report_poll_error(state, *poll.error);
    }
}

void forward_to_runtime_channel(SessionRuntimeState& state, RuntimeAction action) {
    if (state.runtime_tx.send(std::move(action))) return;
    logging::warn(kLog, "Dropping async script action: runtime channel closed");
}

// Puts the actions of `first` (emptied) in front of those of `queue`.
void put_in_front(ActionQueue& first, ActionQueue& queue) {
    if (first.empty()) return;
    for (RuntimeAction& action : queue)
        first.push_back(std::move(action));
    std::swap(first, queue);
    first.clear();
}

void forward_script_actions(SessionRuntimeState& state) {
    for (RuntimeAction& action : state.script_actions)
        forward_to_runtime_channel(state, std::move(action));
    state.script_actions.clear();
}

// Runs on turns that take no follow-up, after the non-waiting receive: what the automations
// window hears, the catalogue's diagnostics, and when the notices want to run again.
void run_catalogue_notices(SessionRuntimeState& state) {
    catalogue::runtime_catalogue_notice(
        state.catalogue_notices,
        {.channels = state.catalogue_channels ? &*state.catalogue_channels : nullptr,
         .automations = automation::find_registry(state),
         .catalogue = state.catalogue,
         .store = state.store,
         .runtime_tx = state.runtime_tx},
        Clock::now());
}

// The idle wait: an action from the runtime channel, or none when the scripts became ready,
// the catalogue's or the session log's deadline passed or the tick came.
asio::awaitable<std::optional<RuntimeAction>> session_run_select(SessionRuntimeState& state,
                                                                 Tick& tick) {
    using namespace asio::experimental::awaitable_operators;
    while (true) {
        // A named race: g++ 12 may destroy temporaries of a co_await operand twice.
        const std::optional<Clock::time_point> deadline =
            earliest(state.catalogue_notices.catalogue_deadline, session_log_flush_due(state));
        auto waking = state.inbox_wake->wait() || state.script_wake->wait() ||
                      sleep_until(deadline) || tick.wait();
        auto woken = co_await std::move(waking);
        if (woken.index() == 0) {
            if (auto action = take_from_inbox(state)) co_return action;
            continue;
        }
        if (woken.index() != 1) co_return std::nullopt;
        // This poll may be the one that ran a failing timer; its error is shown like any other.
        EventLoopPoll poll = state.scripts->poll_event_loop();
        if (poll.error) report_poll_error(state, *poll.error);
        if (poll.state == EventLoopPoll::State::Pending) continue;
        const asio::any_io_executor executor = co_await asio::this_coro::executor;
        co_await asio::post(executor, asio::use_awaitable);
        co_return std::nullopt;
    }
}

void start_pump(SessionRuntimeState& state, const asio::any_io_executor& executor) {
    if (!state.script_wake) state.script_wake = std::make_shared<WakeSignal>(executor);
    if (state.inbox_pumped) return;
    state.inbox_wake = std::make_shared<WakeSignal>(executor);
    state.inbox_pumped = true;
    asio::co_spawn(executor, pump_runtime_channel(state), asio::detached);
}

asio::awaitable<void> start_run(SessionRuntimeState& state) {
    if (state.logging_enabled) session_log_open(state);
    logging::info(kLog, "{} Started", session_label(state));
    pump_script_event_loop_initial(state);
    co_await load_session_maps(state);
    co_await flush_and_report(state, "Failed to flush start-up buffer updates: ");
    SessionOutput ready_event{state.id, event::RuntimeReady{state.runtime_tx}};
    auto ready = co_await state.output_tx.send(std::move(ready_event));
    if (!ready) {
        logging::error(kLog, "Failed to send runtime ready event: {}",
                       channel::to_text(ready.error().error));
    }
    logging::info(kLog, "Starting session event loop");
}

} // namespace

asio::awaitable<bool> session_run(SessionRuntimeState& state) {
    const asio::any_io_executor executor = co_await asio::this_coro::executor;
    start_pump(state, executor);
    Tick tick(executor);
    FollowUpStack follow_ups;
    ActionQueue polled_meanwhile;
    co_await start_run(state);
    while (true) {
        // Closed, or never told of, by a GUI that stopped listening before the runtime was
        // ready: nothing would ever show what the session does, so it ends whatever it is at.
        if (state.output_tx.is_closed()) {
            logging::info(kLog, "{} Closing: nobody reads its output", session_label(state));
            co_return false;
        }
        // A received chunk goes on to its end before the scripts are polled or the store's
        // watchers hear again: the work of its pieces runs as one step, as the line's own.
        if (!follow_ups.holds_received_text()) {
            put_in_front(polled_meanwhile, state.script_actions);
            int turn_counter = 0;
            pump_script_event_loop(state, turn_counter);
            forward_script_actions(state);
            // Nothing to deliver without store writes since the last delivery.
            if (!state.store.journal.empty()) deliver_store_watches(state);
        }

        std::optional<RuntimeAction> next;
        if (!follow_ups.empty()) {
            next = follow_ups.take();
        } else {
            next = take_from_inbox(state);
            run_catalogue_notices(state);
        }
        if (!next) {
            // Triggers loaded meanwhile get their matchers now, not on the next received line.
            if (auto* registry = automation::find_registry(state)) {
                automation::registry_refresh_trigger_matchers(*registry, state.script_actions);
                if (!state.script_actions.empty()) continue;
            }
            co_await flush_and_report(state, "Failed to flush buffered output before idle: ");
            // Idle: what was shown goes to the log's file soon, whatever comes next.
            session_log_flush_if_due(state, Clock::now());
            next = co_await session_run_select(state, tick);
            if (!next) continue;
            // What the idle wait's polls queued is not this action's work: it goes to the
            // channel with the next turn's, behind what the scripts queued before it.
            std::swap(polled_meanwhile, state.script_actions);
        }

        DispatchOutcome outcome = co_await dispatch_runtime_message(state, std::move(*next));
        if (const auto end = take_outcome(state, std::move(outcome), follow_ups)) {
            if (*end == RunEnd::Close) logging::info(kLog, "{} Closing", session_label(state));
            co_return *end == RunEnd::Reload;
        }
        if (state.output.should_flush()) {
            co_await flush_and_report(state, "Failed to flush storm-threshold buffer updates: ");
        }
    }
}

} // namespace tarvex_core::session::runtime
