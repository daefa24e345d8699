#pragma once

#include "app/session_records.hpp"
#include "element/element.hpp"
#include "windows/main_window/message.hpp"
#include "windows/main_window/state.hpp"

#include <memory>

namespace tarvex_ui::windows::main_window {

[[nodiscard]] tarvex_toolkit::element::Element<Message>
main_window_view(const State& state, const app::SessionRecords& sessions);

/// The pane grid at one layout of its area: records `size` in `grid_size` and returns `grid`.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
main_window_pane_grid_view(const std::shared_ptr<tarvex_toolkit::element::Size>& grid_size,
                           const tarvex_toolkit::element::Element<Message>& grid,
                           tarvex_toolkit::element::Size size);

} // namespace tarvex_ui::windows::main_window
