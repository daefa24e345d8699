#pragma once

#include "app/app.hpp"

#include <string_view>

namespace tarvex_ui::app {

/// Opens the download page in the browser from a task; logs that it does, or why it cannot.
[[nodiscard]] AppTask open_download_page();

/// Logs that the browser could not be started for the download page.
void log_download_page_failure(std::string_view error);

} // namespace tarvex_ui::app
