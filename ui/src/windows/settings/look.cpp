#include "windows/settings/look.hpp"

namespace tarvex_ui::windows::settings {

const tarvex_theme::look::Theme& settings_theme() {
    static const tarvex_theme::look::Theme kTheme = tarvex_theme::look::theme_default();
    return kTheme;
}

const tarvex_theme::styles::StyleSet& settings_styles() {
    static const tarvex_theme::styles::StyleSet kStyles =
        tarvex_theme::styles::make_style_set(settings_theme());
    return kStyles;
}

} // namespace tarvex_ui::windows::settings
