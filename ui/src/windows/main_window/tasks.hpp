#pragma once

#include "task/task.hpp"
#include "windows/main_window/message.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tarvex_ui::windows::main_window {

/// Reads the profile and the server of a session to open below `home` and makes its cache
/// folder, off the GUI thread; the answer is `SessionPrepared`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
prepare_session_task(std::optional<std::filesystem::path> home, std::string server,
                     std::string profile, sessions::SessionStart start);

} // namespace tarvex_ui::windows::main_window
