#pragma once

#include "element/element.hpp"
#include "looks/settings_look.hpp"
#include "windows/settings/message.hpp"

#include <string_view>

namespace tarvex_ui::windows::settings {

/// The name of `section` in the window's list of sections.
[[nodiscard]] std::string_view section_title(Section section);

/// The list of sections beside the page of the section on show, drawn in `look`.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
settings_window_view(const State& state, const looks::SettingsLook& look);

} // namespace tarvex_ui::windows::settings
