#pragma once

#include "session/runtime/runtime_action.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"
#include "task/task.hpp"

namespace tarvex_ui::sessions {

/// The text the main pane shows when a session opens without connecting.
inline constexpr std::string_view kOfflineEcho = "Opened offline. Press Connect to go online.";

/// Applies one message to the session's record and returns the work to run for it, whose
/// messages are for the same session. Never fails: what goes wrong is logged and the record
/// stays usable. File, keyring and settings work runs in the returned tasks, off the GUI
/// thread, and what goes to the runtime is sent by them; settings come from the record's copy
/// of the application's settings.
[[nodiscard]] tarvex_toolkit::task::Task<SessionMessage> session_update(SessionRecord& record,
                                                                        SessionMessage message);

/// The name of the tasks that send one action to a session's runtime.
inline constexpr std::string_view kSendRuntimeActionTask = "send-runtime-action";

/// The task that sends `action` to the session's runtime; none, with a warning, while the
/// runtime is not ready. A closed channel is logged as an error when the task runs.
[[nodiscard]] tarvex_toolkit::task::Command
session_send_runtime_message(const SessionRecord& record,
                             tarvex_core::session::runtime::RuntimeAction action);

/// The runtime's form of the settings that scripts and the dispatcher read, the script
/// settings carrying the effective palette (theme plus tweaks) as colour texts.
[[nodiscard]] tarvex_core::session::runtime::action::SettingsChanged
runtime_settings(const tarvex_records::settings::Settings& settings);

} // namespace tarvex_ui::sessions
