#include "icons/icon_font.hpp"

#include "text/utf8.hpp"

namespace tarvex_theme::icons {

std::string icon_text(char32_t code_point) {
    std::string text;
    tarvex_platform::text::append_utf8(text, code_point);
    return text;
}

} // namespace tarvex_theme::icons
