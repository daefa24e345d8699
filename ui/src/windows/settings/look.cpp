#include "windows/settings/look.hpp"

#include "looks/window_looks.hpp"

namespace tarvex_ui::windows::settings {

const tarvex_theme::look::Theme& settings_theme() {
    return looks::default_design_looks().settings->theme;
}

const tarvex_theme::styles::StyleSet& settings_styles() {
    return looks::default_design_looks().settings->styles;
}

std::string day_of(const tarvex_platform::date_time::UtcTime& time, bool with_time) {
    const std::string text = tarvex_platform::date_time::format_rfc3339(time);
    return with_time ? text.substr(0, 10) + " " + text.substr(11, 5) : text.substr(0, 10);
}

} // namespace tarvex_ui::windows::settings
