#pragma once

#include "task/task.hpp"
#include "url/web_link.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::components {

/// Opens `link` in the default browser from the blocking pool, so no update waits for the
/// desktop. The task's message is the launcher's error text, or none once the browser started.
[[nodiscard]] tarvex_toolkit::task::Task<std::optional<std::string>>
open_web_link(tarvex_platform::url::WebLink link);

} // namespace tarvex_ui::components
