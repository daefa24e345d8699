#pragma once

#include "app/session_records.hpp"
#include "element/element.hpp"
#include "windows/main_window/message.hpp"
#include "windows/main_window/state.hpp"

#include <memory>

namespace tarvex_ui::windows::main_window {

[[nodiscard]] tarvex_toolkit::element::Element<Message>
main_window_view(const State& state, const app::SessionRecords& sessions);

} // namespace tarvex_ui::windows::main_window
