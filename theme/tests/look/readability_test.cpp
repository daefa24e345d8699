/*
 * Measures whether text stands out from what lies behind it, for each built-in palette in both
 * window roles. `readings` pairs text colours with their surfaces, `shown_colours` splits a
 * surface into the colours it can show, and the first test flattens translucency before comparing
 * the contrast ratio with `kReadableContrast`. The other tests pin how a text colour is chosen:
 * the palette's own where it reads, otherwise a darker one or black or white.
 */
#include "element/contrast.hpp"
#include "look/theme.hpp"
#include "palette/theme_palette.hpp"
#include "styles/style_set.hpp"
#include "styles/widget_styles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_theme::look {
namespace {

using element::Background;
using element::Color;
using styles::ButtonVariant;

// Every colour a background may show: a gradient shows each of its stops somewhere.
std::vector<Color> shown_colours(const Background& background) {
    // A plain colour is its own single entry; otherwise the background must hold a gradient, since
    // `std::get` throws for a different alternative.
    if (const auto* colour = std::get_if<Color>(&background)) return {*colour};
    std::vector<Color> colours;
    for (const auto& stop : std::get<element::LinearGradient>(background).stops) {
        colours.push_back(stop.color);
    }
    return colours;
}

// One piece of text and its surface. Both may still be translucent here; `what` only labels a
// failure.
struct Reading {
    std::string what;
    Color text;
    Background surface;
};

// The text of every kind of widget against what it is laid on, in a window of `theme`.
std::vector<Reading> readings(const Theme& theme) {
    const styles::StyleSet set = styles::make_style_set(theme);
    const element::TextInputStyle command = styles::command_input_style(theme);
    // Text without a surface of its own is paired with the window background. That includes the
    // checkbox label, which sits beside the box rather than on it. Its colour is optional in the
    // style and is dereferenced here, so the unchecked idle look has to set one.
    std::vector<Reading> found = {
        {"label", theme.text, theme.background},
        {"label on a card", theme.text, theme.panel_background},
        {"label on a header", theme.text, theme.header_background},
        {"label on a recessed surface", theme.text, theme.surface},
        {"command input", command.active.value, command.active.background},
        {"focused command input", command.focused.value, command.focused.background},
        {"text input", set.text_input->active.value, set.text_input->active.background},
        {"focused text input", set.text_input->focused.value, set.text_input->focused.background},
        {"text editor", set.text_editor->active.value, set.text_editor->active.background},
        {"pick list", set.pick_list->idle.text_color, set.pick_list->idle.background},
        {"pick list menu", set.pick_list->menu.text_color, set.pick_list->menu.background},
        {"menu entry under the pointer", set.pick_list->menu.selected_text_color,
         set.pick_list->menu.selected_background},
        {"checkbox label", *set.checkbox->unchecked.idle.text_color, theme.background},
        {"check mark", set.checkbox->checked.idle.icon_color,
         set.checkbox->checked.idle.background},
    };
    // Buttons are read in their active look only; the hovered, pressed and disabled looks are not
    // measured by this table.
    const std::pair<const char*, ButtonVariant> buttons[] = {
        {"primary button", ButtonVariant::Primary},
        {"secondary button", ButtonVariant::Secondary},
        {"selected button", ButtonVariant::Selected},
        {"tab", ButtonVariant::Tab},
        {"list row", ButtonVariant::ListRow},
        {"chosen list row", ButtonVariant::ListRowSelected},
    };
    for (const auto& [what, variant] : buttons) {
        const element::ButtonLook& look = set.button(variant)->active;
        // A look with no background lets the window show through, so the text is measured against
        // the window's colour.
        found.push_back({what, look.text_color, look.background.value_or(theme.background)});
    }
    return found;
}

TEST(WindowTheme, EveryShippedThemeReadsInEveryWindow) {
    for (const palette::ThemePalette& palette : palette::builtin_palettes()) {
        for (const WindowRole role : {WindowRole::Main, WindowRole::Other}) {
            const Theme theme = window_theme(role, palette);
            for (const Reading& reading : readings(theme)) {
                for (const Color& shown : shown_colours(reading.surface)) {
                    // Washes and faded text are seen over the window's own background.
                    const Color surface = element::laid_over(shown, theme.background);
                    // The order matters: the surface is flattened over the window first, and the
                    // text is then blended with that result. A contrast ratio describes two opaque
                    // colours, so passing a faded text colour directly would overstate how well it
                    // reads.
                    const Color text = element::laid_over(reading.text, surface);
                    EXPECT_GE(element::contrast_ratio(text, surface), kReadableContrast)
                        << palette.name << (role == WindowRole::Main ? " main" : " other")
                        << " window: " << reading.what;
                }
            }
        }
    }
}

TEST(WindowTheme, TextKeepsThePalettesForegroundWhereItReads) {
    // Nord's foreground reads everywhere; Solarized Light's (#657b83 on #fdf6e3, 4.1:1) is
    // taken darker along the same line, and stays the terminal's foreground.
    const palette::ThemePalette& nord = palette::theme_find("Nord");
    // Exact equality: a foreground that already reads must pass through untouched, not merely stay
    // close.
    EXPECT_EQ(window_theme(WindowRole::Main, nord).text, nord.foreground);
    const palette::ThemePalette& solarized = palette::theme_find("Solarized Light");
    const Theme light = window_theme(WindowRole::Main, solarized);
    EXPECT_LT(element::luminance(light.text), element::luminance(solarized.foreground));
    EXPECT_GE(element::contrast_ratio(light.text, light.background), kReadableContrast);
    // Typed text follows the adjusted colour too, rather than the palette's original foreground.
    EXPECT_EQ(light.input_text, light.text);
    // Blue-grey still: the darker text keeps the foreground's hue.
    EXPECT_LT(light.text.r, light.text.b);
}

TEST(ReadableOn, KeepsThePreferredColourOrTakesTheBetterOfBlackAndWhite) {
    struct Case {
        std::uint32_t surface;
        std::uint32_t preferred;
        Color expected;
    };
    // By the usual relative-luminance formula, #268bd2 has about 5.7:1 against black and 3.7:1
    // against white, so black wins. On #0031a9 the preferred black reaches only about 2:1 while
    // white reaches about 10:1, so even a preferred black is given up.
    const Case cases[] = {
        {0x371782, 0xfffaef, Color::from_hex(0xfffaef)}, // reads: kept
        {0x268bd2, 0x657b83, Color::black()},            // mid blue: black reads better
        {0x0031a9, 0x000000, Color::white()},            // dark blue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        EXPECT_EQ(readable_on(Color::from_hex(c.surface), Color::from_hex(c.preferred)),
                  c.expected);
    }
}

} // namespace
} // namespace tarvex_theme::look
