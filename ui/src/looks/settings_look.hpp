#pragma once

#include "look/theme.hpp"
#include "styles/style_set.hpp"

namespace tarvex_ui::looks {

/// What a settings window's pages are drawn with: one theme and its named styles.
struct SettingsLook {
    tarvex_theme::look::Theme theme;
    tarvex_theme::styles::StyleSet styles;
};

/// The look a settings window has on `theme`.
[[nodiscard]] SettingsLook make_settings_look(const tarvex_theme::look::Theme& theme);

} // namespace tarvex_ui::looks
