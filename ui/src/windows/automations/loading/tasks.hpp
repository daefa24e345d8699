#pragma once

#include "task/task.hpp"
#include "windows/automations/files/file_change.hpp"
#include "windows/automations/loading/message.hpp"

#include <filesystem>
#include <optional>
#include <string>

// The reads of the server's files and of the settings, and the changes to the files, each on
// the blocking pool.

namespace tarvex_ui::windows::automations::loading {

using Task = tarvex_toolkit::task::Task<Message>;
using Home = std::optional<std::filesystem::path>;

/// Reads the automation files and the folder switches; answers `AutomationsLoaded`.
[[nodiscard]] Task load_automations(Home home, std::string server);
/// Lists the server's local modules; answers `ModulesLoaded` (empty when they cannot be read).
[[nodiscard]] Task list_modules(Home home, std::string server);
/// Reads the user's settings again; answers `SettingsRead`.
[[nodiscard]] Task read_settings(Home home);
/// Makes one change to the server's files; answers `FilesChanged`.
[[nodiscard]] Task change_files(Home home, std::string server, files::FileChange change);

} // namespace tarvex_ui::windows::automations::loading
