#pragma once

#include "element/element.hpp"
#include "windows/settings/preferences/message.hpp"

namespace tarvex_ui::windows::settings::preferences {

/// The Preferences page: theme, font and terminal inputs, the switches and, once opened, the
/// theme editor.
[[nodiscard]] tarvex_toolkit::element::Element<Message> preferences_view(const State& state);

} // namespace tarvex_ui::windows::settings::preferences
