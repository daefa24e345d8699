#pragma once

#include "task/task.hpp"
#include "windows/automations/module_page/message.hpp"

#include <filesystem>
#include <string>

namespace tarvex_ui::windows::automations::module_page {

using Task = tarvex_toolkit::task::Task<Message>;

/// Reads a module's text on the blocking pool; answers `ModuleRead`.
[[nodiscard]] Task read_module(std::string name, std::filesystem::path file);

} // namespace tarvex_ui::windows::automations::module_page
