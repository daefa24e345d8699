#pragma once

#include "channel/bounded.hpp"
#include "channel/mpsc.hpp"
#include "session/connection/connection_handle.hpp"
#include "session/connection/receive_budget.hpp"
#include "session/line_operation.hpp"
#include "session/runtime/action_queue.hpp"
#include "session/runtime/automation/hotkey_table.hpp"
#include "session/runtime/automation_runner.hpp"
#include "session/runtime/catalogue/catalogue_notice.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/gmcp/gmcp_state.hpp"
#include "session/runtime/line_routing.hpp"
#include "session/runtime/mapper.hpp"
#include "session/runtime/message_bus.hpp"
#include "session/runtime/msdp/msdp_state.hpp"
#include "session/runtime/output_buffer.hpp"
#include "session/runtime/pane_registry.hpp"
#include "session/runtime/script_engine.hpp"
#include "session/runtime/script_session.hpp"
#include "session/runtime/session_event.hpp"
#include "session/runtime/session_log.hpp"
#include "session/runtime/store/session_store.hpp"
#include "session/runtime/wake_signal.hpp"
#include "session/warning_throttle.hpp"
#include "settings/script_settings.hpp"
#include "terminal_text/shared_text.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::SharedText;

using RuntimeReceiver = tarvex_platform::channel::MpscReceiver<RuntimeAction>;
using OutputSender = tarvex_platform::channel::BoundedSender<SessionOutput>;

/// How far the runtime has come with the received chunk under way, which waits behind the work
/// one of its pieces queued, or behind a storm flush, and goes on from `next`.
struct ReceivedChunkProgress {
    /// The chunk, with the connection it came from: a chunk dropped mid-way is one of a
    /// replaced connection, so no later chunk at its address matches it.
    const ReceivedChunkText* chunk = nullptr;
    connection::ConnectionGeneration generation{};
    /// The first piece not taken yet.
    std::size_t next = 0;
    /// The share of the taken piece whose work runs meanwhile, given back once that is done.
    std::size_t working_bytes = 0;
    /// A session-log write failed: the flush writes the rest and reports it.
    bool log_failed = false;
};

/// Everything a session's run loop and dispatcher work on. Owned by the session's runtime thread
/// for the whole session and touched only there; a script reload keeps it and replaces only
/// what belongs to the scripts (the engine, the automations, the session log).
struct SessionRuntimeState {
    SessionId id = 0;
    SharedText server_name{};
    SharedText character_name{};
    /// The program's home folder: session logs, raw logs and settings live below it.
    std::filesystem::path home{};

    /// The session's own inbound channel: read only by the run loop's pump, which moves what
    /// arrives into `inbox`.
    RuntimeReceiver runtime_rx;
    /// Actions taken off the runtime channel, in arrival order, not yet dispatched.
    ActionQueue inbox{};
    /// Given by the pump when it put actions into `inbox`.
    std::shared_ptr<WakeSignal> inbox_wake{};
    /// The pump runs; it lives as long as the session's io_context.
    bool inbox_pumped = false;
    /// A sender of the same channel: keeps it open while the runtime lives, and is cloned into
    /// every connection and into `RuntimeReady`.
    RuntimeSender runtime_tx;
    OutputSender output_tx;
    /// The session's runtime thread; connection tasks run on it.
    boost::asio::any_io_executor executor{};

    /// The current connection, kept from one `Connect` to the next (and across reloads).
    std::optional<connection::ConnectionHandle> connection{};
    /// The current connection reported `Connected` and has not ended since.
    bool connected = false;
    /// The server echoes for us: typed lines are secrets.
    bool password_mode = false;
    /// What received text the runtime holds unprocessed, against the limit at which the
    /// connection stops reading; shared with every connection. Made at the first connect.
    std::shared_ptr<connection::ReceiveBudget> receive_budget{};
    /// Whether received lines keep their raw form; the automations decide, the connection reads.
    std::shared_ptr<std::atomic<bool>> raw_capture = std::make_shared<std::atomic<bool>>(false);

    OutputBuffer output{};
    ReceivedChunkProgress received_progress{};
    std::optional<SessionLog> session_log{};
    bool logging_enabled = true;
    /// Edits scripts queued for the line under processing.
    std::vector<LineOperation> line_operations{};
    /// Where scripts want the line under processing to go.
    LineRouting line_routing{};
    PaneRegistry panes{};
    store::SessionStore store{};
    ActionQueue script_actions{};

    SharedText command_separator{};
    SharedText raw_line_prefix{};
    /// Shared with the scripts, which read it; replaced in place so every holder sees changes.
    std::shared_ptr<tarvex_records::settings::ScriptSettings> script_settings =
        std::make_shared<tarvex_records::settings::ScriptSettings>();

    std::unique_ptr<ScriptEngine> scripts = std::make_unique<NoScriptEngine>();
    std::unique_ptr<AutomationRunner> automations = std::make_unique<NoAutomations>();
    /// The hotkeys the GUI presses by id; they outlive a reload, which creates them again.
    automation::HotkeyTable hotkeys{};
    /// The session's mapper; none for a session without maps. Kept across reloads.
    SharedMapper mapper{};
    /// The player's location as the scripts last set it; none until they do.
    std::optional<MapLocation> current_location{};
    /// Given by the script engine when an isolate became ready; wakes an idle run loop. Shared
    /// by the state and the engine's notifier.
    std::shared_ptr<WakeSignal> script_wake{};

    /// GMCP and MSDP of the current connection; kept across reloads.
    gmcp::GmcpState gmcp = gmcp::gmcp_runtime_state_new(gmcp::SharedGmcpEnabled{});
    msdp::MsdpState msdp{};
    /// The interop names in use; kept across reloads.
    catalogue::RuntimeCatalogue catalogue{};
    /// The scripts' procedures; a reload forgets the implementations, not the held posts.
    MessageBus message_bus{};
    /// Keeps warnings that scripts can repeat at will (refused publishes, drops, recursion)
    /// from flooding the log.
    WarningThrottle script_warnings{};
    /// Times each sandboxed package ("owner/name") was stopped for running too long; kept
    /// across reloads, so a package disabled after too many stays so for the session.
    std::map<std::string, std::uint32_t, std::less<>> package_stops{};
    /// The catalogue notices' schedule; its deadline wakes the idle wait. Starts afresh with
    /// every run.
    catalogue::CatalogueNoticeState catalogue_notices{};
    /// The GUI's two catalogue broadcast channels; none when it made none (tests, tools).
    std::optional<catalogue::CatalogueChannels> catalogue_channels{};
};

/// The parts of `state` its scripts work on, for an engine built over them; `state` must outlive
/// the engine.
[[nodiscard]] ScriptSession script_session(SessionRuntimeState& state);

} // namespace tarvex_core::session::runtime
