#include "session/runtime/runtime_thread.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "session/runtime/block_on.hpp"
#include "session/runtime/run_loop.hpp"
#include "session/runtime/runtime_output.hpp"
#include "settings/settings.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <chrono>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime {

namespace {

namespace asio = boost::asio;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

std::filesystem::path resolve_home(const RuntimeThreadStart& start) {
    if (start.home) return *start.home;
    // Settings fall back to their defaults and the session log reports its own failure.
    logging::warn(kLog, "session {}: no home folder", start.id);
    return {};
}

// The parts of the state that come from the user's settings, read afresh. The script settings
// cell is changed in place: every script holds it.
void apply_settings(SessionRuntimeState& state) {
    const tarvex_records::settings::Settings settings =
        tarvex_records::settings::settings_load(state.home);
    state.command_separator = SharedText(settings.command_separator);
    state.raw_line_prefix = SharedText(settings.raw_line_prefix);
    state.logging_enabled = settings.logging.enabled;
    *state.script_settings = tarvex_records::settings::script_settings_from_settings(settings);
}

// One generation of scripts and automations; the scripts see the settings file as it stands.
void build_generation(SessionRuntimeState& state, const RuntimeThreadStart& start) {
    if (start.build_scripts) {
        std::weak_ptr<WakeSignal> wake = state.script_wake;
        state.scripts = start.build_scripts(script_session(state), [wake] {
            if (auto signal = wake.lock()) signal->notify();
        });
    } else {
        state.scripts = std::make_unique<NoScriptEngine>();
    }
    apply_settings(state);
    state.automations = start.build_automations ? start.build_automations(state)
                                                : automation::make_registry_runner(state);
    state.automations->set_command_separator(state.command_separator.view());
}

// Cancelled work ends at its next step on the loop; this bounds a step that does not listen.
constexpr std::chrono::seconds kScriptWorkDrain{5};

// The scripts go only once the work they started has ended on the loop, so no answer, timer or
// cancellation of theirs lands on an isolate that is gone. Other tasks of the session run
// meanwhile; no script does.
void drop_scripts(asio::io_context& io, SessionRuntimeState& state) {
    if (!state.scripts) return;
    state.scripts->cancel_work();
    const auto deadline = std::chrono::steady_clock::now() + kScriptWorkDrain;
    while (state.scripts->has_work_in_flight() && std::chrono::steady_clock::now() < deadline) {
        if (io.stopped()) io.restart();
        io.run_one_until(deadline);
    }
    if (state.scripts->has_work_in_flight())
        logging::warn(kLog, "session {}: script work still running as the scripts are dropped",
                      state.id);
    state.scripts.reset();
}

// Actions waiting in the channel survive the reload, in order, behind anything sent since;
// those that call into the old scripts cannot.
void requeue_waiting_actions(asio::io_context& io, SessionRuntimeState& state) {
    io.poll(); // lets the channel's pump take what has arrived
    ActionQueue waiting = std::exchange(state.inbox, {});
    while (auto action = state.runtime_rx.try_receive())
        waiting.push_back(std::move(*action));
    for (RuntimeAction& action : waiting) {
        if (calls_into_scripts(action)) continue;
        if (state.runtime_tx.send(std::move(action))) continue;
        logging::warn(kLog, "Dropping preserved action on reload: runtime channel closed");
    }
}

void reload(asio::io_context& io, SessionRuntimeState& state, const RuntimeThreadStart& start) {
    logging::info(kLog, "Reloading session runtime...");
    state.output.end_open_row();
    runtime_echo_text(state, "Reloading scripts...");
    // Nobody to tell when this fails: the GUI is gone or the log is broken.
    (void)block_on(io, flush_and_deliver(state));
    session_log_write_open_line(state);
    requeue_waiting_actions(io, state);

    drop_scripts(io, state);
    state.automations.reset();
    state.script_actions.clear();
    state.session_log.reset();
    // Saved hotkeys come again with the automations the GUI sends after the next ready event,
    // scripts' ones when the scripts run; a GUI that did not ask for the reload learns here.
    state.hotkeys.clear();
    (void)block_on(io, deliver_event(state, SessionEvent{event::HotkeysCleared{}}));
    store::store_reset_for_reload(state.store);
    // Posts held for a procedure wait for the implementation the new scripts register.
    state.message_bus.implementations.clear();
    // The new scripts enable their GMCP modules and declare their handles afresh; what the
    // server sent stays. An open automations window gets full snapshots from the next run.
    gmcp::gmcp_state_reset_for_reload(state.gmcp);
    catalogue::catalogue_reset_declarations(state.catalogue);
    state.catalogue_notices = {};
    state.panes.raise_claim_generation();
    build_generation(state, start);
    // Runs after what the new scripts queued while loading, so panes they split again stay.
    if (auto sweep = state.scripts->after_loading(action::SweepPanes{}))
        state.script_actions.push_back(std::move(*sweep));
    logging::info(kLog, "Session runtime reloaded successfully");
}

} // namespace

Result<void> session_runtime_thread_main(RuntimeThreadStart start) {
    asio::io_context io(1);
    // Dropped before `io`, so nothing of the session outlives its io_context.
    std::optional<SessionRuntimeState> state_cell(SessionRuntimeState{
        .id = start.id,
        .server_name = start.server_name,
        .character_name = start.character_name,
        .home = resolve_home(start),
        .runtime_rx = std::move(start.runtime_rx),
        .runtime_tx = start.runtime_tx,
        .output_tx = start.output_tx,
        .executor = io.get_executor(),
        .mapper = start.mapper,
        .catalogue_channels = start.catalogue_channels,
    });
    SessionRuntimeState& state = *state_cell;
    state.script_wake = std::make_shared<WakeSignal>(io.get_executor());
    *state.script_settings = tarvex_records::settings::script_settings_from_settings(
        tarvex_records::settings::settings_load(state.home));
    build_generation(state, start);

    while (block_on(io, session_run(state))) {
        reload(io, state, start);
    }

    // The open line the pane shows stays in the log too.
    session_log_write_open_line(state);
    logging::info(kLog, "Dropping inner");
    drop_scripts(io, state);
    // The connection, the scripts and the session log end here, before the io_context.
    state_cell.reset();
    // Nothing writes to the map any more; what is queued is stored before the session goes.
    if (start.mapper) block_on(io, tarvex_maps::mapper::mapper_close(start.mapper));
    logging::info(kLog, "Unregistering session");
    registry::session_registry_unregister(start.id);
    logging::info(kLog, "Runtime thread shutting down");
    return {};
}

registry::RuntimeThreadHandle spawn_session_runtime_thread(RuntimeThreadStart start) {
    // Fifteen bytes is all the system shows of a name: no prefix that would cut the number off.
    std::string name = fmt::format("session-{}", start.id);
    auto owned = std::make_shared<RuntimeThreadStart>(std::move(start));
    return registry::start_runtime_thread(
        std::move(name), [owned] { return session_runtime_thread_main(std::move(*owned)); });
}

} // namespace tarvex_core::session::runtime
