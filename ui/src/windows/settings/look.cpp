#include "windows/settings/look.hpp"

namespace tarvex_ui::windows::settings {

std::string day_of(const tarvex_platform::date_time::UtcTime& time, bool with_time) {
    const std::string text = tarvex_platform::date_time::format_rfc3339(time);
    return with_time ? text.substr(0, 10) + " " + text.substr(11, 5) : text.substr(0, 10);
}

} // namespace tarvex_ui::windows::settings
