#pragma once

#include "session/line_operation.hpp"
#include "session/runtime/action_queue.hpp"
#include "session/runtime/automation/hotkey_table.hpp"
#include "session/runtime/automation_runner.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/gmcp/gmcp_state.hpp"
#include "session/runtime/line_routing.hpp"
#include "session/runtime/mapper.hpp"
#include "session/runtime/message_bus.hpp"
#include "session/runtime/output_buffer.hpp"
#include "session/runtime/pane_registry.hpp"
#include "session/runtime/script_engine.hpp"
#include "session/runtime/session_event.hpp"
#include "session/runtime/store/session_store.hpp"
#include "session/warning_throttle.hpp"
#include "settings/script_settings.hpp"
#include "terminal_text/shared_text.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::SharedText;

/// What of a session its scripts work on: the script engine and its operations reach the session
/// through this alone. The runtime fills one from its own state for every engine it builds, and
/// the engine keeps a copy for its life. The values are fixed for the session. What the
/// references name is owned by the session's runtime thread, lives for the whole session (across
/// reloads, so longer than any engine) and is touched only on that thread, by operations between
/// script calls.
struct ScriptSession {
    SessionId id = 0;
    SharedText server_name{};
    /// The program's home folder; empty when the session has none.
    std::filesystem::path home{};
    /// The runtime thread's executor; its io_context outlives every engine.
    boost::asio::any_io_executor executor{};
    /// The session's mapper; none for a session without maps.
    SharedMapper mapper{};
    /// The scripts' settings; the runtime changes them in place, so every holder sees changes.
    std::shared_ptr<const tarvex_records::settings::ScriptSettings> script_settings{};
    /// Whether the current connection speaks GMCP; one cell shared with the runtime's GMCP state.
    gmcp::SharedGmcpEnabled gmcp_enabled{};

    /// The session's own runtime channel, for what comes back to it later (a deferred reload).
    const RuntimeSender& runtime_tx;
    /// What scripts queue for the run loop, in order, behind what they queued before.
    ActionQueue& script_actions;
    /// The panes' output: engine notices, and the recent lines scripts read and edit.
    OutputBuffer& output;
    /// Edits scripts queue for the line under processing.
    std::vector<LineOperation>& line_operations;
    /// Where scripts want the line under processing to go.
    LineRouting& line_routing;
    PaneRegistry& panes;
    store::SessionStore& store;
    /// The interop names in use.
    catalogue::RuntimeCatalogue& catalogue;
    /// The scripts' procedures.
    MessageBus& message_bus;
    /// The current generation's aliases and triggers. A reload replaces the runner after it
    /// built the engine, so it is read at each use; null while a reload builds the engine.
    const std::unique_ptr<AutomationRunner>& automations;
    /// The hotkeys the GUI presses by id.
    automation::HotkeyTable& hotkeys;
    /// The player's location as the scripts last set it; none until they do.
    std::optional<MapLocation>& current_location;
    /// Keeps warnings that scripts can repeat at will from flooding the log.
    WarningThrottle& script_warnings;
    /// Times each sandboxed package ("owner/name") was stopped for running too long.
    std::map<std::string, std::uint32_t, std::less<>>& package_stops;
};

/// Builds one generation of the session's scripts over `session`, which it may copy: what that
/// refers to outlives every engine. It must call `wake` on the runtime thread whenever one of its
/// isolates becomes ready.
using ScriptEngineFactory = std::function<std::unique_ptr<ScriptEngine>(
    const ScriptSession& session, std::function<void()> wake)>;

} // namespace tarvex_core::session::runtime
