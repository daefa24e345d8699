#pragma once

#include "app/app_message.hpp"
#include "error/error.hpp"
#include "task/task.hpp"

#include <functional>
#include <string>

namespace tarvex_ui::app {

/// Runs `write` on the blocking pool; its outcome comes back as `Persisted` naming `what`.
[[nodiscard]] tarvex_toolkit::task::Task<AppMessage>
persist_in_background(std::string what, std::function<tarvex_platform::Result<void>()> write);

} // namespace tarvex_ui::app
