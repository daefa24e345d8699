#pragma once

#include "element/color.hpp"

#include <memory>

namespace tarvex_theme::palette {
struct ThemePalette;
}

namespace tarvex_theme::look {

namespace element = tarvex_toolkit::element;

/// The small colour set that script-built widgets are drawn with.
struct ChromeColors {
    element::Color foreground = element::Color::from_hex(0xcccccc);
    element::Color accent = element::Color::from_hex(0x78c8e6);
    element::Color accent_wash = element::Color::from_hex(0x78c8e6).scale_alpha(0.14);
    element::Color surface = element::Color::from_hex(0x222222);
    element::Color surface_foreground = element::Color::from_hex(0xd0d0d0);
    bool operator==(const ChromeColors&) const = default;
};

/// The current chrome colours, from any thread without locking; the defaults until the
/// appearance code publishes. The value stays valid while the caller holds it.
[[nodiscard]] std::shared_ptr<const ChromeColors> chrome_colors();

/// Makes `colors` the current chrome colours; readers holding the old value keep it.
void set_chrome_colors(ChromeColors colors);

/// The chrome colours of a (tweaked) palette: its foreground; its accent, or without one
/// 80 % `ansi6` and 20 % foreground; that accent at alpha 0.14; and a fixed dark surface and
/// surface text, tinted 10 % toward the palette's background and 12 % toward its foreground.
[[nodiscard]] ChromeColors chrome_colors_from_palette(const palette::ThemePalette& palette);

} // namespace tarvex_theme::look
