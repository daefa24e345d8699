#pragma once

#include "element/color.hpp"
#include "palette/theme_palette.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace tarvex_ui::terminal_themes {

using tarvex_toolkit::element::Color;

/// One terminal colour theme. The built-in table and the name lookup live with the theme
/// component, so the windows' interface theme and the terminal panes read the same colours.
using TerminalPalette = tarvex_theme::palette::ThemePalette;

using tarvex_theme::palette::builtin_palettes;
using tarvex_theme::palette::theme_find;

/// The colour under a slot key ("foreground", "background", "input_background", "selection",
/// "echo", "output", "warn", "ansi0" to "ansi15"), compared byte for byte; none for any other
/// text, "accent" included.
[[nodiscard]] std::optional<Color> theme_color_slot_get(const TerminalPalette& palette,
                                                        std::string_view key);

/// The built-in theme names in the order the theme picker offers them; the default first.
[[nodiscard]] std::vector<std::string_view> theme_names();

} // namespace tarvex_ui::terminal_themes
