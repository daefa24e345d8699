/*
 * Checks how stored settings turn into the palette in use: effective_palette takes the built-in
 * theme, applies the slider values saved for it, and then puts single-slot overrides on top.
 * Further tests cover the hex list made from the same settings, the resolving of text span colours
 * against a palette, and the parsing of hex texts. Colours are mostly compared as hex, so
 * differences smaller than one step of 255 do not show.
 */
#include "terminal_themes/theme_tweaks.hpp"

#include "widgets/color_picker/color_picker.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::terminal_themes {
namespace {

using tarvex_records::settings::Settings;
using tarvex_records::settings::ThemeTweaks;
using widgets::color_picker::rgb_to_hex;

/// Tweaks with one slider set.
ThemeTweaks slider(float ThemeTweaks::*field, float value) {
    // The field comes in as a pointer to member, so one helper serves the background, brightness,
    // saturation and contrast sliders. The others keep their default values.
    ThemeTweaks tweaks;
    tweaks.*field = value;
    return tweaks;
}

// The selected theme and the key of its tweaks are normally the same; stored_under sets the key
// apart, for tests of case and fallback.
Settings tweaked(std::string theme, ThemeTweaks tweaks, std::string stored_under = "") {
    Settings settings;
    settings.theme = theme;
    settings.theme_tweaks[stored_under.empty() ? theme : stored_under] = std::move(tweaks);
    return settings;
}

TEST(ThemeTweaks, WithoutAnEntryThePaletteIsTheBuiltInTheme) {
    Settings settings;
    settings.theme = "Dracula";
    EXPECT_EQ(effective_palette(settings), theme_find("Dracula"));
    // An entry that changes nothing must give back exactly the built-in palette, with no rounding
    // drift from the adjustment steps.
    EXPECT_EQ(effective_palette(tweaked("Dracula", {}, "dracula")), theme_find("Dracula"));
}

TEST(ThemeTweaks, SlidersMoveTheDefaultThemesColours) {
    struct Case {
        const char* name;
        ThemeTweaks tweaks;
        const char* background;
        const char* foreground;
        const char* warn;
    };
    // The light background keeps hue and saturation and raises the value: #0f0f0e has saturation
    // 1/15, the new value is 0x68 = 104, and 104 × 14/15 rounds to 97, which is 0x61. Contrast at
    // -1 pulls the text colours all the way onto the background, so its three columns are equal.
    const Case cases[] = {
        {"background light", slider(&ThemeTweaks::background, 1), "#686861", "#cccccc", "#ffc055"},
        {"beyond one acts as one", slider(&ThemeTweaks::background, 7), "#686861", "#cccccc",
         "#ffc055"},
        {"background dark", slider(&ThemeTweaks::background, -1), "#000000", "#cccccc", "#ffc055"},
        // A value shift keeps hue and saturation, so full-value warn stays as it is.
        {"brightness", slider(&ThemeTweaks::brightness, 1), "#0f0f0e", "#ffffff", "#ffc055"},
        {"saturation", slider(&ThemeTweaks::saturation, -1), "#0f0f0e", "#cccccc", "#ffffff"},
        {"contrast", slider(&ThemeTweaks::contrast, -1), "#0f0f0e", "#0f0f0e", "#0f0f0e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TerminalPalette palette = effective_palette(tweaked("Tarvex", c.tweaks));
        EXPECT_EQ(rgb_to_hex(palette.background), c.background);
        EXPECT_EQ(rgb_to_hex(palette.foreground), c.foreground);
        EXPECT_EQ(rgb_to_hex(palette.warn), c.warn);
    }
}

TEST(ThemeTweaks, OverridesReplaceSlotsAfterTheAdjustments) {
    ThemeTweaks tweaks = slider(&ThemeTweaks::background, 1);
    // The slider alone would give #686861, so a red background shows that overrides come last. The
    // other two entries are skipped without spoiling the first: accent cannot be overridden, and
    // the ansi1 text is not a colour.
    tweaks.overrides = {
        {"background", "#ff0000"}, {"accent", "#00ff00"}, {"ansi1", "not a colour"}};
    const TerminalPalette palette = effective_palette(tweaked("Tarvex", tweaks));
    EXPECT_EQ(rgb_to_hex(palette.background), "#ff0000");
    EXPECT_EQ(palette.accent, theme_find("Tarvex").accent);
    EXPECT_EQ(palette.ansi[1], theme_find("Tarvex").ansi[1]);
}

TEST(ThemeTweaks, AnUnknownThemeUsesTheDefaultsTweaks) {
    // The tweaks are found under the name of the theme fallen back to, not the unknown name in the
    // settings. Otherwise the foreground would stay #cccccc.
    const TerminalPalette palette =
        effective_palette(tweaked("No Such Theme", slider(&ThemeTweaks::brightness, 1), "Tarvex"));
    EXPECT_EQ(rgb_to_hex(palette.foreground), "#ffffff");
}

TEST(ThemeTweaks, ScriptPaletteHasAnAccentOnlyWhenTheThemeHasOne) {
    Settings settings;
    EXPECT_FALSE(theme_palette_hex_list(settings).accent);
    EXPECT_EQ(theme_palette_hex_list(settings).background, "#0f0f0e");
    // Skips the default theme, which comes first and is the one without an accent.
    for (const TerminalPalette& theme : builtin_palettes().subspan(1)) {
        SCOPED_TRACE(theme.name);
        settings.theme = std::string(theme.name);
        EXPECT_TRUE(theme_palette_hex_list(settings).accent);
    }
}

TEST(ThemeTweaks, SpanColoursResolveAgainstThePalette) {
    using Span = tarvex_records::terminal_text::Color;
    struct Case {
        const char* theme;
        Span span;
        std::string want;
    };
    const TerminalPalette& tarvex = theme_find("Tarvex");
    // Rgb channels are squeezed into the range from the background's channel up to 255. For 128
    // over a background of 15 that is 15 + 128 × 240/255 = 135, or 0x87. A bold Ansi colour moves
    // up by eight, from index 1 to 9.
    const Case cases[] = {
        {"Tarvex", Span::Rgb{0, 0, 0}, "#0f0f0e"},
        {"Tarvex", Span::Rgb{255, 255, 255}, "#ffffff"},
        {"Tarvex", Span::Rgb{128, 64, 0}, "#874b0e"},
        {"Tarvex", Span::DefaultForeground{.bold = true}, "#ffffff"},
        // Bright white there is the background, so bold default text keeps the foreground.
        {"Solarized Light", Span::DefaultForeground{.bold = true}, "#657b83"},
        {"Tarvex", Span::DefaultForeground{}, "#cccccc"},
        {"Tarvex", Span::Ansi{.index = 1, .bold = false}, rgb_to_hex(tarvex.ansi[1])},
        {"Tarvex", Span::Ansi{.index = 1, .bold = true}, rgb_to_hex(tarvex.ansi[9])},
        {"Tarvex", Span::Warn{}, "#ffc055"},
        {"Tarvex", Span::Echo{}, rgb_to_hex(tarvex.echo)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(rgb_to_hex(theme_resolve_color(theme_find(c.theme), c.span)), c.want);
    }
    // Checked through alpha, because the hex text would not show that the default background is
    // fully transparent.
    EXPECT_EQ(theme_resolve_color(tarvex, Span::DefaultBackground{}).a, 0);
}

TEST(ThemeTweaks, HexColourTexts) {
    EXPECT_EQ(rgb_to_hex(*parse_hex_color("#FfF")), "#ffffff");
    EXPECT_EQ(rgb_to_hex(*parse_hex_color("#123456")), "#123456");
    EXPECT_FLOAT_EQ(parse_hex_color("#00000080")->a, 0.5F);
    // Three, six and eight digits parse above, while five and seven are refused, as are a missing
    // # and letters beyond f.
    for (const char* bad : {"", "#", "123456", "#12345", "#ggg", "#1234567"}) {
        EXPECT_FALSE(parse_hex_color(bad)) << bad;
    }
}

} // namespace
} // namespace tarvex_ui::terminal_themes
