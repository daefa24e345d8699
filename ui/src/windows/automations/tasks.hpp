#pragma once

#include "sessions/session_records.hpp"
#include "task/task.hpp"
#include "windows/automations/files/file_change.hpp"
#include "windows/automations/message.hpp"

#include <filesystem>
#include <optional>
#include <string>

// Every piece of blocking work of the automations window, each on the blocking pool; their
// results come back as the window's messages.

namespace tarvex_ui::windows::automations::tasks {

using Task = tarvex_toolkit::task::Task<Message>;
using Home = std::optional<std::filesystem::path>;

/// Reads the automation files and the folder switches; answers `AutomationsLoaded`.
[[nodiscard]] Task load_automations(Home home, std::string server);
/// Lists the server's local modules; answers `ModulesLoaded` (empty when they cannot be read).
[[nodiscard]] Task list_modules(Home home, std::string server);
/// Reads the user's settings again; answers `SettingsRead`.
[[nodiscard]] Task read_settings(Home home);
/// Starts the script inspector of `session` when it has one; answers `InspectorLookedUp`.
[[nodiscard]] Task launch_inspector(sessions::SessionId session);
/// Makes one change to the server's files; answers `FilesChanged`.
[[nodiscard]] Task change_files(Home home, std::string server, files::FileChange change);
/// Reads a module's text; answers `ModuleRead`.
[[nodiscard]] Task read_module(std::string name, std::filesystem::path file);

} // namespace tarvex_ui::windows::automations::tasks
