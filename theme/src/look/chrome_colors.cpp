#include "look/chrome_colors.hpp"

#include "palette/theme_palette.hpp"

#include <atomic>

namespace tarvex_theme::look {

namespace {

using tarvex_toolkit::element::Color;

std::atomic<std::shared_ptr<const ChromeColors>>& chrome_cell() {
    // A function-local static: the first use from any thread initialises it exactly once.
    static std::atomic<std::shared_ptr<const ChromeColors>> cell{
        std::make_shared<const ChromeColors>()};
    return cell;
}

/// `share` of `from` and the rest of `to`, channel by channel, with `alpha`.
Color blend(const Color& from, double share, const Color& to, double alpha) {
    const double rest = 1 - share;
    return Color::rgba(from.r * share + to.r * rest, from.g * share + to.g * rest,
                       from.b * share + to.b * rest, alpha);
}

} // namespace

std::shared_ptr<const ChromeColors> chrome_colors() { return chrome_cell().load(); }

void set_chrome_colors(ChromeColors colors) {
    chrome_cell().store(std::make_shared<const ChromeColors>(std::move(colors)));
}

ChromeColors chrome_colors_from_palette(const palette::ThemePalette& palette) {
    constexpr double kAccentWashAlpha = 0.14;
    const Color& cyan = palette.ansi[6];
    const Color accent = palette.accent.value_or(blend(cyan, 0.8, palette.foreground, cyan.a));
    return {.foreground = palette.foreground,
            .accent = accent,
            .accent_wash = Color::rgba(accent.r, accent.g, accent.b, kAccentWashAlpha),
            .surface = blend(Color::from_hex(0x161618), 0.9, palette.background, 1),
            .surface_foreground = blend(Color::from_hex(0xd4d4d4), 0.88, palette.foreground, 1)};
}

} // namespace tarvex_theme::look
