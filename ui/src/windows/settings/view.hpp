#pragma once

#include "element/element.hpp"
#include "windows/settings/message.hpp"

#include <string_view>

namespace tarvex_ui::windows::settings {

/// The name of `section` in the window's list of sections.
[[nodiscard]] std::string_view section_title(Section section);

/// The list of sections beside the page of the section on show.
[[nodiscard]] tarvex_toolkit::element::Element<Message> settings_window_view(const State& state);

} // namespace tarvex_ui::windows::settings
