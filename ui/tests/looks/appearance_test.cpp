#include "looks/appearance.hpp"

#include "look/chrome_colors.hpp"
#include "looks/main_window_look.hpp"
#include "render/widget_look.hpp"
#include "widgets/color_picker/color_picker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tarvex_ui::looks {
namespace {

using tarvex_records::settings::Settings;
using widgets::color_picker::rgb_to_hex;

TEST(Appearance, SizesAndLineLengthAreClampedAndTheLineHeightFollowsTheSize) {
    struct Case {
        float size;
        std::optional<std::uint16_t> line_length;
        float want_size;
        float want_height;
        std::optional<std::uint16_t> want_length;
    };
    const Case cases[] = {
        {4, 5, 8, 10, 20},
        {14, std::nullopt, 14, 18, std::nullopt}, // 17.5 rounds away from zero
        {100, 5000, 40, 50, 1000},
        {std::nanf(""), 80, 8, 10, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Settings settings;
        settings.terminal_font_size = c.size;
        settings.terminal_line_length = c.line_length;
        const Appearance appearance = appearance_prefs_from_settings(settings, 7);
        EXPECT_EQ(appearance.terminal_font_size, c.want_size);
        EXPECT_EQ(appearance.line_height, c.want_height);
        EXPECT_EQ(appearance.line_length, c.want_length);
        EXPECT_EQ(appearance.generation, 7U);
    }
}

TEST(Appearance, BlankFamilyGivesTheDefaultFaceAndBlanksAroundANameGo) {
    Settings settings;
    settings.terminal_font_family = " \t\u00a0";
    EXPECT_EQ(appearance_prefs_from_settings(settings, 0).terminal_font_family, "Geist Mono");
    settings.terminal_font_family = "  Fira Code\u3000";
    EXPECT_EQ(appearance_prefs_from_settings(settings, 0).terminal_font_family, "Fira Code");
}

TEST(Appearance, PaletteCarriesTheTweaksUnderTheTablesName) {
    Settings settings;
    settings.theme = "dracula";
    settings.theme_tweaks["Dracula"].overrides["foreground"] = "#123456";
    const Appearance appearance = appearance_prefs_from_settings(settings, 0);
    EXPECT_EQ(appearance.theme, "Dracula");
    EXPECT_EQ(rgb_to_hex(appearance.palette->foreground), "#123456");
}

TEST(Appearance, GenerationMovesOnlyWhenSomethingDrawnChanges) {
    Settings settings;
    settings.theme = "Nord";
    publish_appearance_prefs(settings);
    const std::uint64_t start = current_appearance()->generation;

    settings.hide_pane_headers = !settings.hide_pane_headers;
    publish_appearance_prefs(settings);
    EXPECT_EQ(current_appearance()->generation, start);
    EXPECT_EQ(current_appearance()->hide_pane_headers, settings.hide_pane_headers);

    settings.theme = "Tarvex";
    publish_appearance_prefs(settings);
    EXPECT_EQ(current_appearance()->generation, start + 1);
    EXPECT_EQ(current_appearance()->theme, "Tarvex");

    settings.theme_tweaks["Tarvex"].brightness = 1;
    publish_appearance_prefs(settings);
    EXPECT_EQ(current_appearance()->generation, start + 2);
    publish_appearance_prefs(settings);
    EXPECT_EQ(current_appearance()->generation, start + 2);
}

TEST(Appearance, PublishingSetsTheWidgetColoursFromTheEffectivePalette) {
    Settings settings;
    publish_appearance_prefs(settings);
    // The default theme has no accent of its own: 80 % cyan, 20 % foreground.
    EXPECT_EQ(rgb_to_hex(tarvex_theme::look::chrome_colors()->accent), "#29b1b1");
    EXPECT_EQ(tarvex_theme::look::chrome_colors()->accent_wash.a, 0.14F);

    settings.theme_tweaks["Tarvex"].overrides["foreground"] = "#ff0000";
    publish_appearance_prefs(settings);
    EXPECT_EQ(rgb_to_hex(tarvex_theme::look::chrome_colors()->foreground), "#ff0000");
}

TEST(Appearance, ScriptWidgetsDrawWithTheChosenThemesStyles) {
    Settings settings;
    settings.theme = "Dracula";
    publish_appearance_prefs(settings);
    const auto dracula = tarvex_widgets::render::current_widget_styles();
    EXPECT_EQ(dracula->progress_bar, main_window_look(*current_appearance())->styles.progress_bar);

    settings.theme = "Tarvex";
    publish_appearance_prefs(settings);
    EXPECT_NE(tarvex_widgets::render::current_widget_styles()->progress_bar, dracula->progress_bar);
}

} // namespace
} // namespace tarvex_ui::looks
