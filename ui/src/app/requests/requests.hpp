#pragma once

#include "app/app.hpp"
#include "session/runtime/session_event.hpp"
#include "windows/automations/request.hpp"
#include "windows/main_window/request.hpp"
#include "windows/map_editor/request.hpp"
#include "windows/settings/request.hpp"

namespace tarvex_ui::app::requests {

// What the application does with each kind of window's request, and on opening one: three
// overloads a kind of the window table, each in `requests/<window>.cpp`. `source` is the
// window that asked. `open_window` answers `message::OpenWindow`; `window_opened` runs once
// the desktop opened the window and the table made its state.

[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::main_window::Request request);
[[nodiscard]] AppTask open_window(AppState& state, windows::main_window::Open open);
[[nodiscard]] AppTask window_opened(AppState& state, WindowId id,
                                    const windows::main_window::Open& open);

[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::settings::Request request);
[[nodiscard]] AppTask open_window(AppState& state, windows::settings::Open open);
[[nodiscard]] AppTask window_opened(AppState& state, WindowId id,
                                    const windows::settings::Open& open);

[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::map_editor::Request request);
[[nodiscard]] AppTask open_window(AppState& state, windows::map_editor::Open open);
[[nodiscard]] AppTask window_opened(AppState& state, WindowId id,
                                    const windows::map_editor::Open& open);

[[nodiscard]] AppTask handle_request(AppState& state, WindowId source,
                                     windows::automations::Request request);
[[nodiscard]] AppTask open_window(AppState& state, windows::automations::Open open);
[[nodiscard]] AppTask window_opened(AppState& state, WindowId id,
                                    const windows::automations::Open& open);

/// Asks the desktop for a window of the kind `open` is for, with the kind's settings;
/// `message::WindowOpened` follows with its id.
[[nodiscard]] AppTask open_desktop_window(WindowOpen open);

/// The player of `session` is in `room`: the map editors on the session's maps follow it, as
/// the session's own map views do. Editors of other sessions' maps keep their own player.
[[nodiscard]] AppTask locate_in_editors(AppState& state, SessionId session,
                                        const tarvex_core::session::runtime::event::MapRoom& room);

} // namespace tarvex_ui::app::requests
