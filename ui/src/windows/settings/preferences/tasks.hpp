#pragma once

#include "task/task.hpp"
#include "windows/settings/preferences/message.hpp"

namespace tarvex_ui::windows::settings::preferences {

/// Lists the monospaced font families the system has; answers `SystemFontsLoaded`.
[[nodiscard]] tarvex_toolkit::task::Task<Message> load_system_fonts();

} // namespace tarvex_ui::windows::settings::preferences
