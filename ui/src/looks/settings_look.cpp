/*
 * Pairs a copy of the theme with the named styles made from it.
 */
#include "looks/settings_look.hpp"

namespace tarvex_ui::looks {

SettingsLook make_settings_look(const tarvex_theme::look::Theme& theme) {
    return SettingsLook{.theme = theme, .styles = tarvex_theme::styles::make_style_set(theme)};
}

} // namespace tarvex_ui::looks
