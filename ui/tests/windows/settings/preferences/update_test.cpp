/*
 * Drives the preferences state with messages and checks what each one leaves behind: the working
 * settings, the open colour picker and the optional request handed to the application. A request
 * carries an edit, a function that changes a Settings value, so the tests run it through edited()
 * on a base of their choosing and look at the result. Order matters throughout: input and slider
 * messages change the state first, and a commit, release or reset then produces the request.
 */
#include "windows/settings/preferences/update.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::preferences {
namespace {

// The settings a request's edit gives when applied to `base`; none when there is no request.
std::optional<Settings> edited(const std::optional<Request>& request, Settings base = {}) {
    if (!request) return std::nullopt;
    // The base is the function's own copy, so the edit changes that and not the caller's settings.
    // std::get throws when the request holds another alternative, which fails the test.
    std::get<request::SettingsChanged>(*request).edit(base);
    return base;
}

TEST(SettingsWindow, NumericInputsCommitOnlyValuesInTheirRange) {
    struct Case {
        Message input;
        Message commit;
        // Left null for an input that must be refused; otherwise it checks the committed field,
        // both in the working settings and in the edited ones.
        std::function<bool(const Settings&)> holds;
    };
    const auto font = [](float size) {
        return [size](const Settings& s) { return s.terminal_font_size == size; };
    };
    const auto line = [](std::optional<std::uint16_t> length) {
        return [length](const Settings& s) { return s.terminal_line_length == length; };
    };
    const auto scrollback = [](std::uint64_t lines) {
        return [lines](const Settings& s) { return s.scrollback_length == lines; };
    };
    // The bounds are inclusive: 8 to 40 for the font size, 20 to 1000 for the line length, 100 to
    // 10000000 for the scrollback. So 7.9 is refused and 8 is taken. A blank line length commits
    // as no value, while a blank scrollback is refused. 70000 does not fit the 16-bit line length,
    // and the long row of nines does not fit 64 bits.
    const Case cases[] = {
        {FontSizeInput{"7.5"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"41"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"big"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{" 8 "}, FontSizeCommit{}, font(8)},
        {FontSizeInput{"40"}, FontSizeCommit{}, font(40)},
        {FontSizeInput{"7.9"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"40.5"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"nan"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"inf"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"+-12"}, FontSizeCommit{}, nullptr},
        {FontSizeInput{"12.5"}, FontSizeCommit{}, font(12.5F)},
        {FontSizeInput{"+12"}, FontSizeCommit{}, font(12)},
        {FontSizeInput{"1e1"}, FontSizeCommit{}, font(10)},
        // Unicode white space (no-break and ideographic spaces) is trimmed too.
        {FontSizeInput{"\u00a012\u3000"}, FontSizeCommit{}, font(12)},
        {LineLengthInput{"19"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"1001"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"20"}, LineLengthCommit{}, line(20)},
        {LineLengthInput{"1000"}, LineLengthCommit{}, line(1000)},
        {LineLengthInput{"  "}, LineLengthCommit{}, line(std::nullopt)},
        {LineLengthInput{"+20"}, LineLengthCommit{}, line(20)},
        {LineLengthInput{"-5"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"-0"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"++20"}, LineLengthCommit{}, nullptr},
        {LineLengthInput{"70000"}, LineLengthCommit{}, nullptr},
        {ScrollbackInput{"99"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{""}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"99999999999999999999999"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"10000001"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"-100"}, ScrollbackCommit{}, nullptr},
        {ScrollbackInput{"100"}, ScrollbackCommit{}, scrollback(100)},
        {ScrollbackInput{"+10000000"}, ScrollbackCommit{}, scrollback(10'000'000)},
    };
    for (const Case& c : cases) {
        // The distance from the start of the array is the row's index, which holds only because
        // the loop binds a reference and not a copy.
        SCOPED_TRACE(&c - cases);
        State state = make_state(Settings{});
        // With 80 in place, the blank line length has to clear a real value to pass, and a refused
        // one has to leave the 80 standing.
        state.working.terminal_line_length = 80;
        // Taken before the text is typed, so the comparison below covers the input message as well
        // as the commit.
        const Settings before = state.working;
        (void)preferences_update(state, c.input);
        const Update update = preferences_update(state, c.commit);
        if (!c.holds) {
            EXPECT_FALSE(update.request.has_value());
            EXPECT_EQ(state.working, before);
            continue;
        }
        EXPECT_TRUE(c.holds(state.working));
        // The edit touches its own field only when the application applies it.
        Settings elsewhere;
        // This base differs from the state in its theme. An edit that wrote back the whole working
        // settings would lose the name, so finding it afterwards shows that only the committed
        // field was written.
        elsewhere.theme = "Changed elsewhere";
        elsewhere.terminal_line_length = 80;
        const auto applied = edited(update.request, elsewhere);
        ASSERT_TRUE(applied.has_value());
        EXPECT_TRUE(c.holds(*applied));
        EXPECT_EQ(applied->theme, "Changed elsewhere");
    }
}

TEST(SettingsWindow, SeparatorKeepsFourCharactersAndTogglesApplyAtOnce) {
    State state = make_state(Settings{});
    const Update separator = preferences_update(state, SeparatorInput{"ab→de"});
    // The arrow is one character but three bytes in UTF-8. The limit counts characters: a, b, the
    // arrow and d stay and e goes, whereas a cut after four bytes would split the arrow.
    EXPECT_EQ(state.separator_text, "ab→d");
    EXPECT_EQ(edited(separator.request)->command_separator, "ab→d");

    const Update toggled = preferences_update(state, AutoUpdateCheckToggled{false});
    EXPECT_FALSE(edited(toggled.request)->auto_check_for_updates);
    // The flag travels in the request beside the edit, so applying the edit alone does not show
    // it.
    EXPECT_TRUE(std::get<request::SettingsChanged>(*toggled.request).delete_update_check_seed);
}

TEST(SettingsWindow, ThemeTweaksApplyOnCommitUnderTheThemesTableName) {
    State state = make_state(Settings{});
    (void)preferences_update(state, ThemeSelected{"nord"});
    const Update moved = preferences_update(state, TweakChanged{0.25F, Tweak::Contrast});
    // Moving a slider changes the state only; the request waits for the commit.
    EXPECT_FALSE(moved.request.has_value());

    const Update committed = preferences_update(state, TweakCommitted{});
    const auto applied = edited(committed.request);
    ASSERT_TRUE(applied.has_value());
    // The theme was selected as "nord", yet the entry is filed under "Nord". at() throws if the
    // entry is missing, so a wrong key fails here.
    EXPECT_EQ(applied->theme_tweaks.at("Nord").contrast, 0.25F);

    // Back at neutral, the entry goes rather than being saved as zeros.
    Settings saved;
    // The saved settings need an entry of their own, since on a default base the check would pass
    // even if the edit removed nothing.
    saved.theme_tweaks["Nord"].contrast = 0.25F;
    const Update reset = preferences_update(state, TweaksReset{});
    EXPECT_FALSE(edited(reset.request, saved)->theme_tweaks.contains("Nord"));
}

TEST(SettingsWindow, NeutralTweaksLeaveNoEntryButAnOverrideKeepsIt) {
    State state = make_state(Settings{});
    (void)preferences_update(state, TweakChanged{0.5F, Tweak::Brightness});
    // No theme was selected here, so the tweak lands under "Tarvex", the theme the default
    // settings start with.
    const auto tweaked = edited(preferences_update(state, TweakCommitted{}).request);
    ASSERT_TRUE(tweaked.has_value());
    ASSERT_TRUE(tweaked->theme_tweaks.contains("Tarvex"));
    EXPECT_EQ(tweaked->theme_tweaks.at("Tarvex").brightness, 0.5F);

    // Back at neutral, the saved settings lose the entry instead of keeping zeros.
    (void)preferences_update(state, TweakChanged{0.0F, Tweak::Brightness});
    // The edit is applied to the settings that already hold the 0.5 entry, so it has something to
    // erase.
    const auto neutral = edited(preferences_update(state, TweakCommitted{}).request, *tweaked);
    ASSERT_TRUE(neutral.has_value());
    EXPECT_FALSE(neutral->theme_tweaks.contains("Tarvex"));
    EXPECT_FALSE(state.working.theme_tweaks.contains("Tarvex"));

    // An override is no neutral tweak: with every slider reset, the entry stays for it.
    using widgets::color_picker::PickerPart;
    (void)preferences_update(state, ColorSlotClicked{"warn"});
    (void)preferences_update(state, ColorPicked{{PickerPart::SaturationValue, false, 1.0F, 1.0F}});
    (void)preferences_update(state, ColorPicked{{PickerPart::Hue, true, 120, 0}});
    // The drag sets saturation and value to 1 and the release sets the hue to 120, which together
    // make pure green, #00ff00. The sliders are reset after that.
    const auto kept = edited(preferences_update(state, TweaksReset{}).request, *neutral);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(kept->theme_tweaks.contains("Tarvex"));
    // The whole entry is compared, so a slider value left over from before would fail the test
    // just as a lost override would.
    tarvex_records::settings::ThemeTweaks only_the_override;
    only_the_override.overrides["warn"] = "#00ff00";
    EXPECT_EQ(kept->theme_tweaks.at("Tarvex"), only_the_override);
}

TEST(SettingsWindow, ColourPickerEditsTheChosenSlotsOverride) {
    using widgets::color_picker::PickerPart;
    State state = make_state(Settings{});
    (void)preferences_update(state, ThemeSelected{"dracula"});

    (void)preferences_update(state, ColorSlotClicked{"foreground"});
    // A click on a slot opens the picker, a click on another slot moves it there, and a second
    // click on the same slot closes it.
    ASSERT_TRUE(state.color_picker.has_value());
    EXPECT_EQ(state.color_picker->slot, "foreground");
    (void)preferences_update(state, ColorSlotClicked{"ansi1"});
    EXPECT_EQ(state.color_picker->slot, "ansi1");
    (void)preferences_update(state, ColorSlotClicked{"ansi1"});
    EXPECT_FALSE(state.color_picker.has_value());
    // A name that is no slot still opens, on the fallback grey.
    (void)preferences_update(state, ColorSlotClicked{"accent"});
    // Zero saturation means a grey, whatever the hue.
    EXPECT_EQ(state.color_picker->hsv.saturation, 0.0F);

    (void)preferences_update(state, ColorSlotClicked{"background"});
    // Dragging moves the override along and applies nothing; the release applies it.
    const Update dragged =
        preferences_update(state, ColorPicked{{PickerPart::SaturationValue, false, 1.0F, 1.0F}});
    EXPECT_FALSE(dragged.request.has_value());
    // Copied as a string, because the release that follows rewrites this entry in the map.
    const std::string moved = state.working.theme_tweaks.at("Dracula").overrides.at("background");
    const Update released = preferences_update(state, ColorPicked{{PickerPart::Hue, true, 0, 0}});
    // The drag left saturation and value at 1, so releasing at hue 0 gives pure red. Losing either
    // part between the two messages would give another colour.
    EXPECT_EQ(edited(released.request)->theme_tweaks.at("Dracula").overrides.at("background"),
              "#ff0000");
    // While dragging, the override still had the slot's earlier hue, so the red can only come from
    // the release.
    EXPECT_NE(moved, "#ff0000");

    const Update reset = preferences_update(state, ColorSlotReset{});
    EXPECT_FALSE(state.color_picker.has_value());
    // The override was the theme's only change, so resetting the slot leaves nothing to store and
    // the edit adds no entry to the default base.
    EXPECT_FALSE(edited(reset.request)->theme_tweaks.contains("Dracula"));
    // Without an open picker, picking and resetting do nothing.
    EXPECT_FALSE(
        preferences_update(state, ColorPicked{{PickerPart::Hue, true, 0, 0}}).request.has_value());
    EXPECT_FALSE(preferences_update(state, ColorSlotReset{}).request.has_value());

    (void)preferences_update(state, ColorSlotClicked{"warn"});
    (void)preferences_update(state, ColorPicked{{PickerPart::Hue, true, 200, 0}});
    (void)preferences_update(state, ThemeSelected{"Nord"});
    // Selecting another theme closes the picker, so the slot has to be clicked again after going
    // back to "Dracula".
    EXPECT_FALSE(state.color_picker.has_value());
    (void)preferences_update(state, ThemeSelected{"Dracula"});
    (void)preferences_update(state, ColorSlotClicked{"warn"});
    const Update cleared = preferences_update(state, OverridesCleared{});
    EXPECT_FALSE(state.color_picker.has_value());
    Settings saved;
    // The saved override has a colour this state never picked. The edit must still remove it,
    // which shows that clearing does not depend on the two values matching.
    saved.theme_tweaks["Dracula"].overrides["warn"] = "#123456";
    EXPECT_FALSE(edited(cleared.request, saved)->theme_tweaks.contains("Dracula"));
}

} // namespace
} // namespace tarvex_ui::windows::settings::preferences
