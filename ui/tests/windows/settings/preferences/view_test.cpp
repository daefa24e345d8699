/*
 * Builds the preferences view from a state and inspects the resulting element tree, without
 * opening a window. Messages go through preferences_update first and the view is then built again,
 * since a tree shows the state as it was when it was built. Elements are found by their ids, which
 * makes those strings part of what the tests hold fixed. The font and theme lists are checked
 * directly through the functions that compute them.
 */
#include "windows/settings/preferences/view.hpp"

#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "windows/settings/preferences/update.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::preferences {
namespace {

using tarvex_ui::testing::settings_look;

namespace element = tarvex_toolkit::element;
using ::testing::ElementsAre;

// The "invalid value" line of each number input follows its text as it is typed, by the
// rules its Enter applies.
TEST(PreferencesView, InvalidValueShowsUnderAnInputWhileItsTextIsRefused) {
    struct Case {
        Message input;
        const char* line;
        bool invalid;
    };
    // Blank text shows the rules differ by field: it is valid for the line length, where it means
    // no value, but invalid for the font size and the scrollback.
    const Case cases[] = {
        {FontSizeInput{"12.5"}, "settings-preferences-font-size-invalid", false},
        {FontSizeInput{"7.9"}, "settings-preferences-font-size-invalid", true},
        {FontSizeInput{""}, "settings-preferences-font-size-invalid", true},
        {LineLengthInput{""}, "settings-preferences-line-length-invalid", false},
        {LineLengthInput{"+20"}, "settings-preferences-line-length-invalid", false},
        {LineLengthInput{"19"}, "settings-preferences-line-length-invalid", true},
        {ScrollbackInput{" "}, "settings-preferences-scrollback-invalid", true},
        {ScrollbackInput{"10000000"}, "settings-preferences-scrollback-invalid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        State state = make_state(Settings{});
        (void)preferences_update(state, c.input);
        // No commit is sent before the view is built, so the line has to follow from the typed
        // text alone.
        const auto view = preferences_view(state, settings_look());
        const auto line = element::find_by_id(view, c.line);
        // A lookup that finds nothing converts to false, so one comparison covers both the shown
        // and the absent line.
        EXPECT_EQ(static_cast<bool>(line), c.invalid);
        if (line) {
            EXPECT_EQ(line.text(), "invalid value");
        }
    }
}

TEST(PreferencesView, StoredFontAndThemeAreOfferedOnceAfterTheKnownOnes) {
    State state = make_state(Settings{});
    state.system_fonts = std::vector<std::string>{"DejaVu Sans Mono", "Fira Mono"};
    state.working.terminal_font_family = "Gone Mono";
    std::vector<std::string> fonts = terminal_font_options(state);
    // Eleven shipped families, "Fira Mono" among them, plus the installed "DejaVu Sans Mono" and
    // the stored "Gone Mono" make 13. Adding a shipped font changes this count and the 12 below.
    ASSERT_EQ(fonts.size(), 13U);
    EXPECT_EQ(fonts.front(), "Geist Mono");
    EXPECT_THAT(std::vector(fonts.end() - 2, fonts.end()),
                ElementsAre("DejaVu Sans Mono", "Gone Mono"));
    // An installed family named like a shipped one is not listed twice; a stored one that is
    // offered already is not appended.
    state.working.terminal_font_family = "DejaVu Sans Mono";
    EXPECT_EQ(terminal_font_options(state).size(), 12U);

    Settings settings;
    // The comparison with the known names is case-sensitive: "tarvex" does not match "Tarvex", so
    // it is appended as a 28th option after the 27 known ones.
    settings.theme = "tarvex";
    const std::vector<std::string> themes = theme_options(settings);
    ASSERT_EQ(themes.size(), 28U);
    EXPECT_EQ(themes.front(), "Tarvex");
    EXPECT_EQ(themes.back(), "tarvex");
    settings.theme = "Tarvex";
    EXPECT_EQ(theme_options(settings).size(), 27U);
}

// The card's value labels show the clamped value with its sign and two decimals, live while
// a slider moves.
TEST(PreferencesView, AdjustmentLabelsShowTheSignedValueAsTheSliderMoves) {
    State state = make_state(Settings{});
    // Zero takes a plus sign too, so an untouched slider already reads as a signed value.
    EXPECT_EQ(element::find_by_id(preferences_view(state, settings_look()),
                                  "settings-preferences-contrast-value")
                  .text(),
              "+0.00");
    (void)preferences_update(state, TweakChanged{-1, Tweak::Contrast});
    (void)preferences_update(state, TweakChanged{0.254F, Tweak::Background});
    const auto view = preferences_view(state, settings_look());
    // Neither change was committed, yet both show. The 0.254 is cut to two decimals in the label.
    EXPECT_EQ(element::find_by_id(view, "settings-preferences-contrast-value").text(), "-1.00");
    EXPECT_EQ(element::find_by_id(view, "settings-preferences-background-value").text(), "+0.25");
}

// The colour card's three actions are secondary buttons at their own sizes, not bare text
// that reads as a heading.
TEST(PreferencesView, TheColourCardsResetsAreSecondaryButtons) {
    State state = make_state(Settings{});
    struct Case {
        std::string_view id;
        element::Padding padding;
    };
    const auto secondary_at = [](const element::Element<Message>& view, const Case& c) {
        SCOPED_TRACE(c.id);
        // props gives null when the element is not a button, so an action drawn as plain text
        // stops at the assertion below. That assertion leaves only this lambda, and the calls
        // after it still run.
        const auto* button = element::find_by_id(view, c.id).props<element::ButtonProps>();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->style == settings_look().styles.secondary);
        EXPECT_EQ(button->padding, c.padding);
    };
    secondary_at(preferences_view(state, settings_look()),
                 {"settings-preferences-tweaks-reset", element::Padding::axes(3, 8)});
    (void)preferences_update(state, AdjustColorsToggled{true});
    (void)preferences_update(state, ColorSlotClicked{"foreground"});
    // The remaining two buttons are looked up in a view built after the colour section was opened
    // and a slot chosen. The slot's own reset is the smaller one, padded 2 by 6 instead of 3 by 8.
    const auto colors = preferences_view(state, settings_look());
    secondary_at(colors, {"settings-preferences-overrides-clear", element::Padding::axes(3, 8)});
    secondary_at(colors, {"settings-preferences-slot-reset", element::Padding::axes(2, 6)});
}

} // namespace
} // namespace tarvex_ui::windows::settings::preferences
