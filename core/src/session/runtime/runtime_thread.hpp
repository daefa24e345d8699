#pragma once

#include "error/error.hpp"
#include "session/registry/runtime_thread_list.hpp"
#include "session/runtime/script_session.hpp"
#include "session/runtime/session_runtime_state.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace tarvex_core::session::runtime {

/// Builds one generation of the session's aliases and triggers.
using AutomationRunnerFactory =
    std::function<std::unique_ptr<AutomationRunner>(SessionRuntimeState& state)>;

/// What the GUI's session set-up hands a new runtime thread; kept for the thread's life.
struct RuntimeThreadStart {
    OutputSender output_tx;
    SharedText server_name{};
    SharedText character_name{};
    RuntimeReceiver runtime_rx;
    /// A sender of the same channel; queues preserved actions again on reload.
    RuntimeSender runtime_tx;
    SessionId id = 0;
    /// The program's home folder, as the caller found it; none when it has none.
    std::optional<std::filesystem::path> home{};
    /// The two broadcast channels the automations window subscribes to; none when the GUI
    /// made none, and then nothing is published.
    std::optional<catalogue::CatalogueChannels> catalogue_channels{};
    /// None for a session without scripts.
    ScriptEngineFactory build_scripts{};
    /// None for the default: a runner over an empty registry of aliases and triggers.
    AutomationRunnerFactory build_automations{};
    /// The session's mapper: every run loads its maps, and the session's end closes it.
    SharedMapper mapper{};
};

/// The body of a session's runtime thread: builds the session's state and scripts, runs the
/// run loop on the thread's own `io_context`, rebuilds the scripts on every reload and, when
/// the session closes, drops everything (its connection included), closes the mapper (waiting
/// for its queued writes to be stored), unregisters the session and returns. Nothing of the session
/// runs after it returns. A failure to start is the error.
[[nodiscard]] Result<void> session_runtime_thread_main(RuntimeThreadStart start);

/// Starts `session_runtime_thread_main` on a new thread; the caller lists the handle for
/// joining at exit.
[[nodiscard]] registry::RuntimeThreadHandle spawn_session_runtime_thread(RuntimeThreadStart start);

} // namespace tarvex_core::session::runtime
