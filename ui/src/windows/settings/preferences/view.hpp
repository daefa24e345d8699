#pragma once

#include "element/element.hpp"
#include "looks/settings_look.hpp"
#include "windows/settings/preferences/message.hpp"

namespace tarvex_ui::windows::settings::preferences {

/// The Preferences page in `look`: appearance with the theme card, input, logging, advanced,
/// updates.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
preferences_view(const State& state, const looks::SettingsLook& look);

/// The terminal font list: the shipped families, then the system's others, then the stored
/// family when neither has it, so it shows as chosen.
[[nodiscard]] std::vector<std::string> terminal_font_options(const State& state);

/// The built-in themes, then the stored name when it is none of them exactly.
[[nodiscard]] std::vector<std::string> theme_options(const Settings& working);

} // namespace tarvex_ui::windows::settings::preferences
