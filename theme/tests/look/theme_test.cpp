/*
 * Pins the themes that `window_theme` builds from a window role and a palette, and the constants
 * of `theme_default` they start from. Several tests copy the default theme, change the fields that
 * are allowed to differ and compare whole themes, so an unintended change in another field fails
 * as well. Derived colours are compared as rounded 8-bit values, with opacity checked separately
 * because `rgb_hex` drops it.
 */
#include "look/theme.hpp"

#include "color_hex.hpp"
#include "palette/theme_palette.hpp"

#include <gtest/gtest.h>

namespace tarvex_theme::look {
namespace {

using element::Color;
using tarvex_theme::testing::rgb_hex;

TEST(WindowTheme, DefaultPaletteLeavesMainWindowsOnTheDefaultTheme) {
    const Theme theme = window_theme(WindowRole::Main, palette::default_palette());
    EXPECT_EQ(theme, theme_default());
    EXPECT_EQ(rgb_hex(theme.background), 0x0f0f0eu);
    EXPECT_EQ(rgb_hex(theme.input_background), 0x070706u);
}

TEST(WindowTheme, MainWindowsDeriveTheirInterfaceFromThePalette) {
    const Theme theme = window_theme(WindowRole::Main, palette::theme_find("Nord"));
    struct Case {
        const char* field;
        Color color;
        std::uint32_t rgb;
    };
    // Several of these lie on the line from Nord's background to its foreground. The header fits a
    // tenth of the way: red 46 + 0.1 × 170 = 63, which is 0x3f. `std::get<Color>` also demands a
    // plain colour here, where the default theme's header is a gradient.
    const Case kCases[] = {
        {"background", theme.background, 0x2e3440},
        {"input_background", theme.input_background, 0x3b4252},
        {"border", theme.border, 0x4d535e},
        {"divider", theme.divider, 0x464c58},
        {"scrollback_divider", theme.scrollback_divider, 0x727884},
        {"header_background", std::get<Color>(theme.header_background), 0x3f4551},
        {"panel_background", std::get<Color>(theme.panel_background), 0x353b47},
        {"accent", theme.accent, 0x88c0d0},
        {"text", theme.text, 0xd8dee9},
        {"input_text", theme.input_text, 0xd8dee9},
        {"success", theme.success, 0xa3be8c},
        {"danger", theme.danger, 0xbf616a},
        {"disabled_background", theme.disabled_background, 0x2e3440},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(rgb_hex(c.color), c.rgb);
    }
    // 5 % of the way from #2e3440 toward #d8dee9 lands between 8-bit steps.
    EXPECT_NEAR(theme.surface.r, 54.5 / 255, 1e-6);
    // Blue runs from 64 to 233, so 64 + 0.05 × 169 = 72.45; red gives 46 + 0.05 × 170 = 54.5.
    // Comparing the floats avoids depending on which way such a half is rounded.
    EXPECT_NEAR(theme.surface.b, 72.45 / 255, 1e-6);
    EXPECT_FLOAT_EQ(theme.disabled_background.a, 0.9f);
    EXPECT_EQ(theme.border.a, 1.0f);

    // Buttons, the hover wash, the panel border and the name stay those of the default theme even
    // when the palette restyles the rest.
    const Theme fixed = theme_default();
    EXPECT_EQ(theme.primary_button, fixed.primary_button);
    EXPECT_EQ(theme.secondary_button, fixed.secondary_button);
    EXPECT_EQ(theme.hover, fixed.hover);
    EXPECT_EQ(theme.panel_border, fixed.panel_border);
    EXPECT_EQ(theme.name, "Tarvex");
}

TEST(WindowTheme, PaletteWithoutDerivingColoursOnlyTheBackgrounds) {
    palette::ThemePalette tweaked = palette::default_palette();
    tweaked.background = Color::from_hex(0x203040);
    tweaked.input_background = Color::from_hex(0x102030);
    // A glaring foreground that must not show up anywhere: with deriving off, only the two
    // backgrounds are taken from the palette.
    tweaked.foreground = Color::from_hex(0xff00ff);
    const Theme theme = window_theme(WindowRole::Main, tweaked);
    EXPECT_EQ(rgb_hex(theme.background), 0x203040u);
    EXPECT_EQ(rgb_hex(theme.input_background), 0x102030u);
    Theme expected = theme_default();
    // Copying these two from the result is sound because their values were checked just above; the
    // comparison then covers all the other fields.
    expected.background = theme.background;
    expected.input_background = theme.input_background;
    EXPECT_EQ(theme, expected);
}

TEST(WindowTheme, AccentFallsBackToTheForeground) {
    // Works on a copy, because `theme_find` returns a reference into the shared palette table.
    palette::ThemePalette palette = palette::theme_find("Nord");
    palette.accent.reset();
    EXPECT_EQ(rgb_hex(window_theme(WindowRole::Main, palette).accent), 0xd8dee9u);
}

TEST(WindowTheme, OtherWindowsKeepTheDarkDefaultWithAnOpaqueBorder) {
    // A light palette makes the point clearly: were it used for this role, the dark default could
    // not come out.
    const Theme theme = window_theme(WindowRole::Other, palette::theme_find("Solarized Light"));
    Theme expected = theme_default();
    expected.border = Color::from_hex(0x232323);
    EXPECT_EQ(theme, expected);
    EXPECT_EQ(theme.border.a, 1.0f);
}

TEST(ThemeDefault, HoldsTheFixedDarkDesign) {
    const Theme theme = theme_default();
    // `std::get` throws if the primary button's active background is not a gradient, which fails
    // the test before the stops are read.
    const auto& gradient = std::get<element::LinearGradient>(theme.primary_button.active);
    EXPECT_EQ(gradient.angle, 0.0f);
    ASSERT_EQ(gradient.stops.size(), 2u);
    EXPECT_EQ(gradient.stops[0].offset, 0.0f);
    EXPECT_EQ(rgb_hex(gradient.stops[0].color), 0x371782u); // bottom
    EXPECT_EQ(rgb_hex(gradient.stops[1].color), 0x3f2874u); // top
    // The header band and the idle primary button share one gradient, so changing either alone
    // breaks this.
    EXPECT_EQ(theme.header_background, theme.primary_button.active);
    EXPECT_EQ(rgb_hex(theme.primary_button.border.color), 0x4e3783u);
    EXPECT_EQ(theme.primary_button.border.radius, element::Radius::all(5));
    EXPECT_EQ(theme.panel_shadow.blur, 30.0f);
    EXPECT_FLOAT_EQ(theme.border.a, 0.1f);
    EXPECT_FLOAT_EQ(theme.hover.a, 0.05f);
    EXPECT_EQ(rgb_hex(theme.hover), 0xffffffu);

    const auto style = window_style(theme);
    EXPECT_EQ(style.background, theme.background);
    EXPECT_EQ(style.text, theme.text);
}

} // namespace
} // namespace tarvex_theme::look
