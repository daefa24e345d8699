/*
 * Looks up palette colours by key, copying the slot or returning nothing for an unknown key, and
 * lists built-in theme names as views into their palettes.
 */
#include "terminal_themes/terminal_themes.hpp"

namespace tarvex_ui::terminal_themes {

std::optional<Color> theme_color_slot_get(const TerminalPalette& palette, std::string_view key) {
    if (const Color* color = tarvex_theme::palette::color_slot(palette, key)) return *color;
    return std::nullopt;
}

std::vector<std::string_view> theme_names() {
    std::vector<std::string_view> names;
    for (const TerminalPalette& palette : builtin_palettes())
        names.push_back(palette.name);
    return names;
}

} // namespace tarvex_ui::terminal_themes
