/*
 * Checks the settings object that scripts receive. script_settings_from_settings picks the values
 * out of the user's Settings, the caller adds a palette if there is one, and
 * script_settings_to_script_form writes the JSON. Optional members that are unset are left out,
 * and the order of the rest is fixed.
 */
#include "settings/script_settings.hpp"

#include "fixtures/compact_json.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::settings {
namespace {

// The value must be an object, as the result of as_object() is not checked. Names keep the order
// in which they were written.
std::vector<std::string> member_names(const json::Value& value) {
    std::vector<std::string> names;
    for (const json::Member& member : *value.as_object())
        names.push_back(member.name);
    return names;
}

// Each ANSI entry carries its own index in two digits, so entry 5 is "#000005" and entry 15
// "#000015"; a shifted or reordered list would show. The accent stays unset.
ScriptPalette palette() {
    ScriptPalette palette;
    for (std::size_t i = 0; i < palette.ansi.size(); ++i)
        palette.ansi[i] = "#0000" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    palette.foreground = "#ffffff";
    palette.background = "#000000";
    palette.echo = "#ff0000";
    palette.warn = "#ffff00";
    palette.output = "#00ff00";
    palette.selection = "#333333";
    palette.input_background = "#111111";
    return palette;
}

TEST(ScriptSettingsForm, DefaultsGiveSevenMembersInOrder) {
    const ScriptSettings settings = script_settings_from_settings(settings_default());
    // The palette does not come from Settings; it stays empty until the caller fills it.
    EXPECT_EQ(settings.palette, std::nullopt);
    EXPECT_EQ(fixtures::compact(script_settings_to_script_form(settings)),
              R"({"commandSeparator":";","rawLinePrefix":"\\\\","scrollbackLength":100000,)"
              R"("terminalFontFamily":"Geist Mono","terminalFontSize":16.0,"theme":"Tarvex",)"
              R"("commandInputBehavior":"selectAllClearOnBlur"})");
}

TEST(ScriptSettingsForm, OptionalMembersAppearInTheirPlaceWhenSet) {
    Settings user = settings_default();
    // Zero counts as set, so the member must appear with the value 0 instead of being left out.
    user.terminal_line_length = 0;
    user.terminal_font_size = 14.1F;
    user.command_input_behavior = CommandInputBehavior::SelectAll;
    ScriptSettings settings = script_settings_from_settings(user);
    settings.palette = palette();
    const json::Value form = script_settings_to_script_form(settings);
    EXPECT_EQ(
        member_names(form),
        (std::vector<std::string>{"commandSeparator", "rawLinePrefix", "scrollbackLength",
                                  "terminalFontFamily", "terminalFontSize", "terminalLineLength",
                                  "theme", "commandInputBehavior", "palette"}));
    const json::Object& object = *form.as_object();
    EXPECT_EQ(*object.find("terminalLineLength"), json::Value(0));
    // The float is widened to double without rounding: 14.1F becomes about 14.10000038, which
    // differs from the double 14.1.
    EXPECT_EQ(*object.find("terminalFontSize"), json::Value(static_cast<double>(14.1F)));
    EXPECT_NE(*object.find("terminalFontSize"), json::Value(14.1));
    EXPECT_EQ(*object.find("commandInputBehavior"), json::Value("selectAll"));
    user.command_input_behavior = CommandInputBehavior::Clear;
    EXPECT_EQ(*script_settings_to_script_form(script_settings_from_settings(user))
                   .as_object()
                   ->find("commandInputBehavior"),
              json::Value("clear"));
}

TEST(ScriptSettingsForm, ThePaletteHasAnAccentOnlyWhenTheThemeDoes) {
    ScriptPalette colours = palette();
    const json::Value without = script_palette_to_script_form(colours);
    EXPECT_EQ(member_names(without),
              (std::vector<std::string>{"ansi", "foreground", "background", "echo", "warn",
                                        "output", "selection", "inputBackground"}));
    const json::Array& ansi = *without.as_object()->find("ansi")->as_array();
    // Stops the test before front() and back(), which need a non-empty array.
    ASSERT_EQ(ansi.size(), 16u);
    EXPECT_EQ(ansi.front(), json::Value("#000000"));
    EXPECT_EQ(ansi.back(), json::Value("#000015"));

    // Setting the accent adds one member at the end; while unset it is absent, not null.
    colours.accent = "#8800ff";
    const json::Value with = script_palette_to_script_form(colours);
    EXPECT_EQ(member_names(with).back(), "accent");
    EXPECT_EQ(*with.as_object()->find("accent"), json::Value("#8800ff"));
}

} // namespace
} // namespace tarvex_records::settings
