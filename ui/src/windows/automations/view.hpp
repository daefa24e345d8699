#pragma once

#include "element/element.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"

namespace tarvex_ui::windows::automations {

[[nodiscard]] tarvex_toolkit::element::Element<Message> automations_window_view(const State& state);

} // namespace tarvex_ui::windows::automations
