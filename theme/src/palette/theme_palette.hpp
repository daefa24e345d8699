#pragma once

#include "element/color.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tarvex_theme::palette {

using tarvex_toolkit::element::Color;

/// One built-in colour scheme: the terminal's colours and, for every scheme but the default,
/// the accent that main windows restyle their interface from. Copied by value.
struct ThemePalette {
    std::string_view name{};      ///< as the table writes it; points into the program image
    std::array<Color, 16> ansi{}; ///< normal 0-7, then bright 8-15
    Color foreground{};
    Color background{};
    Color echo{};
    Color warn{};
    Color output{};
    Color selection{};
    Color input_background{};
    /// Absent only in the default palette.
    std::optional<Color> accent{};
    /// Main windows derive their interface theme from this palette; false only in the default.
    bool derive_interface = false;

    bool operator==(const ThemePalette&) const = default;
};

/// The built-in palettes in the order they are offered; entry 0 is the default, "Tarvex".
[[nodiscard]] std::span<const ThemePalette> builtin_palettes();

/// The default palette, "Tarvex".
[[nodiscard]] const ThemePalette& default_palette();

/// The first built-in palette whose name equals `name` after folding ASCII A-Z to lower case
/// (other bytes, such as those of "é", must match exactly); the default palette when none
/// does. The result carries the name as the table writes it.
[[nodiscard]] const ThemePalette& theme_find(std::string_view name);

/// The slot named `slot` ("foreground", "background", "echo", "warn", "output", "selection",
/// "input_background", "ansi0" to "ansi15"); null for any other name. Points into `palette`.
[[nodiscard]] const Color* color_slot(const ThemePalette& palette, std::string_view slot);
[[nodiscard]] Color* color_slot(ThemePalette& palette, std::string_view slot);

} // namespace tarvex_theme::palette
