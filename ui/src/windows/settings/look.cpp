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

std::string day_of(const tarvex_platform::date_time::UtcTime& time, bool with_time) {
    const std::string text = tarvex_platform::date_time::format_rfc3339(time);
    return with_time ? text.substr(0, 10) + " " + text.substr(11, 5) : text.substr(0, 10);
}

} // namespace tarvex_ui::windows::settings
