/*
 * Builds the theme a window is drawn with: a fixed dark design first, then, for main windows,
 * colours of the chosen palette laid over it. window_theme starts from theme_default, and when the
 * palette asks for it derive_from replaces part of the colours by blending the palette's
 * background toward its foreground. Text colours are picked last, because they are measured for
 * contrast against backgrounds already written into the theme. Nothing is cached or shared, and
 * fields that derive_from leaves alone, such as the button sets, keep the default design.
 */
#include "look/theme.hpp"

#include "element/contrast.hpp"
#include "palette/theme_palette.hpp"

#include <algorithm>

namespace tarvex_theme::look {

namespace {

using element::Color;

element::Background vertical_gradient(Color bottom, Color top) {
    element::LinearGradient gradient;
    gradient.add_stop(0, bottom).add_stop(1, top);
    return gradient;
}

element::Border rounded_border(Color color) {
    constexpr double kRadius = 5;
    return {.color = color, .width = 1, .radius = element::Radius::all(kRadius)};
}

ButtonSet primary_button() {
    // Hovering lightens both stops, while pressing changes only the bottom one, from 0x371782 to
    // 0x32127d.
    return {.active = vertical_gradient(Color::from_hex(0x371782), Color::from_hex(0x3f2874)),
            .hovered = vertical_gradient(Color::from_hex(0x3c1c87), Color::from_hex(0x442d79)),
            .pressed = vertical_gradient(Color::from_hex(0x32127d), Color::from_hex(0x3f2874)),
            .border = rounded_border(Color::from_hex(0x4e3783)),
            .text = Color::from_hex(0xfffaef)};
}

ButtonSet secondary_button() {
    return {.active = Color::from_hex(0x444444),
            .hovered = Color::from_hex(0x000000),
            .pressed = Color::from_hex(0x000000),
            .border = rounded_border(Color::from_hex(0x838383)),
            .text = Color::from_hex(0xfffaef)};
}

/// `t` of the way from the background to the foreground in red, green and blue; the
/// background's alpha.
Color toward_foreground(const palette::ThemePalette& palette, double t) {
    const Color& bg = palette.background;
    const Color& fg = palette.foreground;
    // A `t` above 1 carries on past the foreground: with a background channel of 0.1 and a
    // foreground of 0.6, 1 gives 0.6 and 1.2 gives 0.7.
    return Color::rgba(bg.r + (fg.r - bg.r) * t, bg.g + (fg.g - bg.g) * t, bg.b + (fg.b - bg.b) * t,
                       bg.a);
}

// The foreground, pushed on away from the background only as far as it takes to read on
// every surface the interface lays text on: some palettes pick a soft foreground that reads
// in a terminal's large blocks of text but not in the small type of a label.
Color readable_foreground(const palette::ThemePalette& palette, const Theme& theme) {
    constexpr double kStep = 0.05;
    constexpr double kFurthest = 3;
    // The white wash of a chosen tab or list row at its strongest, while hovered.
    constexpr double kChosenWash = 0.20;
    // Header and panel backgrounds must already hold a plain colour here: std::get throws
    // std::bad_variant_access on a gradient, which is what the default header holds.
    const Color surfaces[] = {
        theme.background,
        theme.surface,
        theme.input_background,
        std::get<Color>(theme.header_background),
        std::get<Color>(theme.panel_background),
        element::laid_over(Color::white().scale_alpha(kChosenWash), theme.background)};
    // The lowest contrast over the surfaces decides, so one hard surface is enough to reject a
    // candidate.
    const auto worst = [&](Color text) {
        double least = element::contrast_ratio(text, surfaces[0]);
        for (const Color& surface : surfaces) {
            least = std::min(least, element::contrast_ratio(text, surface));
        }
        return least;
    };
    for (double t = 1; t <= kFurthest; t += kStep) {
        Color text = toward_foreground(palette, t);
        // The blend carries the background's alpha, so the foreground's own is put back before
        // measuring.
        text.a = palette.foreground.a;
        if (worst(text) >= kReadableContrast) return text;
    }
    // Reached when no step gets to 4.5 on every surface, for example when foreground and
    // background are equal and each step gives the same colour. A tie goes to white.
    return worst(Color::black()) > worst(Color::white()) ? Color::black() : Color::white();
}

void derive_from(Theme& theme, const palette::ThemePalette& palette) {
    const Color& fg = palette.foreground;
    const Color& bg = palette.background;
    theme.surface = toward_foreground(palette, 0.05);
    theme.accent = palette.accent.value_or(fg);
    theme.border = toward_foreground(palette, 0.18);
    theme.divider = toward_foreground(palette, 0.14);
    theme.scrollback_divider = toward_foreground(palette, 0.4);
    theme.disabled_background = Color::rgba(bg.r, bg.g, bg.b, 0.9);
    theme.success = palette.ansi[2];
    theme.danger = palette.ansi[1];
    theme.header_background = toward_foreground(palette, 0.10);
    theme.panel_background = toward_foreground(palette, 0.04);
    // Reads the surface, header and panel backgrounds set above, and the background and input
    // background that window_theme sets before the call, so it has to follow them all.
    theme.text = readable_foreground(palette, theme);
    theme.input_text = theme.text;
    // Without a palette accent the accent is the foreground itself, and a colour has the lowest
    // contrast with itself, so this then gives black or white.
    theme.accent_text = readable_on(theme.accent, fg);
}

} // namespace

Theme theme_default() {
    constexpr double kPanelShadowBlur = 30;
    constexpr double kBackdropAlpha = 0.55;
    const Color cream = Color::from_hex(0xfffaef);
    const ButtonSet primary = primary_button();
    return {.name = "Tarvex",
            .primary_button = primary,
            .secondary_button = secondary_button(),
            .header_background = primary.active,
            .panel_background = Color::from_hex(0x1e1e1e),
            .header_border = primary.border,
            .panel_border = rounded_border(Color::from_hex(0x323232)),
            .panel_shadow = {.color = Color::black(), .offset = {}, .blur = kPanelShadowBlur},
            .background = Color::from_hex(0x0f0f0e),
            .surface = Color::from_hex(0x070706),
            .accent = Color::from_hex(0x371782),
            .border = cream.scale_alpha(0.1),
            .divider = cream.scale_alpha(0.1),
            .scrollback_divider = cream.scale_alpha(0.35),
            .disabled_background = Color::from_hex(0x141414).scale_alpha(0.9),
            .input_background = Color::from_hex(0x070706),
            .input_text = cream,
            .hover = Color::white().scale_alpha(0.05),
            .toolbar_background = Color::from_hex(0x161616),
            .backdrop = Color::black().scale_alpha(kBackdropAlpha),
            .text = cream,
            .accent_text = cream,
            .success = Color::from_hex(0x00ff00),
            .danger = Color::from_hex(0xff0000)};
}

Theme window_theme(WindowRole role, const palette::ThemePalette& palette) {
    Theme theme = theme_default();
    switch (role) {
    case WindowRole::Other:
        // Only the border differs from the default design here; the palette is not read.
        theme.border = Color::from_hex(0x232323);
        return theme;
    case WindowRole::Main:
        break;
    }
    // Both are set even for a palette that derives nothing else, and before derive_from, which
    // measures text against them.
    theme.background = palette.background;
    theme.input_background = palette.input_background;
    if (palette.derive_interface) derive_from(theme, palette);
    return theme;
}

Color readable_on(Color surface, Color preferred) {
    if (element::contrast_ratio(preferred, surface) >= kReadableContrast) return preferred;
    return element::contrast_ratio(Color::black(), surface) >=
                   element::contrast_ratio(Color::white(), surface)
               ? Color::black()
               : Color::white();
}

tarvex_toolkit::window::WindowStyle window_style(const Theme& theme) {
    return {.background = theme.background, .text = theme.text};
}

} // namespace tarvex_theme::look
