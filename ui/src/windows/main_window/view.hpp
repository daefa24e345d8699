#pragma once

#include "element/element.hpp"
#include "looks/window_looks.hpp"
#include "sessions/session_records.hpp"
#include "windows/main_window/message.hpp"
#include "windows/main_window/state.hpp"

#include <memory>

namespace tarvex_ui::windows::main_window {

/// The window drawn in `looks`' main window look and appearance.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
main_window_view(const State& state, const sessions::SessionRecords& sessions,
                 const looks::WindowLooks& looks);

} // namespace tarvex_ui::windows::main_window
