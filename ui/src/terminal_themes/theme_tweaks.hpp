#pragma once

#include "settings/script_settings.hpp"
#include "settings/settings.hpp"
#include "terminal_text/color.hpp"
#include "terminal_themes/terminal_themes.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_ui::terminal_themes {

/// `base` with the user's adjustments: the surfaces shifted toward light or dark, every text
/// colour's brightness, saturation and contrast against the background changed, then single
/// slots replaced by the overrides that parse ("accent" and unknown keys are skipped).
/// Slider values outside -1..1 act as the nearest end.
[[nodiscard]] TerminalPalette
theme_apply_tweaks(const TerminalPalette& base,
                   const tarvex_records::settings::ThemeTweaks& tweaks);

/// Whether `tweaks` leave a theme as it is: every slider at 0 and no override.
[[nodiscard]] bool is_neutral(const tarvex_records::settings::ThemeTweaks& tweaks);

/// The key the chosen theme's tweaks are stored under: the theme's name as the theme table
/// writes it, whatever case the user typed (the default theme's for an unknown name).
[[nodiscard]] std::string theme_tweaks_key(const tarvex_records::settings::Settings& settings);

/// The chosen theme (the default for an unknown name) with the tweaks stored under its table
/// name; a neutral entry (all zero, no overrides) leaves the theme as it is.
[[nodiscard]] TerminalPalette effective_palette(const tarvex_records::settings::Settings& settings);

/// The effective palette as "#rrggbb" texts for scripts; `accent` only when the theme has one.
[[nodiscard]] tarvex_records::settings::ScriptPalette
theme_palette_hex_list(const tarvex_records::settings::Settings& settings);

/// The colour a style run of received text is drawn in. True colours are mapped between the
/// palette's background and its bright red, green and blue, so (0, 0, 0) is the background;
/// bold default text uses bright white unless that is too close to the background to read;
/// the default background is transparent (the pane's own background shows).
[[nodiscard]] Color theme_resolve_color(const TerminalPalette& palette,
                                        const tarvex_records::terminal_text::Color& color);

/// A colour text of an override: "#rgb", "#rrggbb" or "#rrggbbaa" (hexadecimal digits in
/// either case); none for anything else.
[[nodiscard]] std::optional<Color> parse_hex_color(std::string_view text);

} // namespace tarvex_ui::terminal_themes
