#pragma once

#include "app/app.hpp"

namespace tarvex_ui::app::requests {

// What the application does with each kind of window's request, one overload a kind of the
// window table, each in `requests/<window>.cpp`. `source` is the window that asked.

[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::main_window::Request request);
[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::settings::Request request);
[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::map_editor::Request request);
[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::automations::Request request);

} // namespace tarvex_ui::app::requests
