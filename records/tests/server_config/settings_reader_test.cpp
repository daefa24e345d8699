/*
 * Checks settings_visitor, which reads one settings value from a reader that is already under way
 * and leaves the reader just behind it. The tests feed it objects and positional arrays, compare
 * the outcome with the defaults plus the members given, and pin the error text for malformed
 * input. The last test covers how deep values may nest.
 */
#include "server_config/settings_reader.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::server_config {
namespace {

namespace json = tarvex_platform::json;
using tarvex_records::settings::Settings;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// Returns as soon as the visitor is done and does not ask the reader whether text is left over.
tarvex_platform::Result<settings::Settings> read_settings(std::string_view text) {
    json::Reader reader(text);
    return settings_visitor(reader);
}

// Two settings values sit in one outer array, so the second can be read only if the first visit
// stopped exactly at the end of its own value.
TEST(SettingsVisitor, ReadsOneValueAndLeavesTheRestToTheCaller) {
    json::Reader reader(R"([{"theme": "Dusk", "unknown": {"a": [1]}}, [250, null, "1.2.0"]])");
    ASSERT_THAT(reader.begin_array(), IsOk());
    // next_element has to be called before each value; it answers false once the array is
    // finished.
    ASSERT_EQ(reader.next_element(), true);
    auto first = settings_visitor(reader);
    ASSERT_THAT(first, IsOk());
    settings::Settings dusk = tarvex_records::settings::settings_default();
    dusk.theme = "Dusk";
    EXPECT_EQ(*first, dusk);

    ASSERT_EQ(reader.next_element(), true);
    auto second = settings_visitor(reader);
    ASSERT_THAT(second, IsOk());
    // The array form goes by position: 250 is the scrollback length, null leaves the second member
    // at its default, and the third is the dismissed version. Elements left off at the end keep
    // their defaults too.
    settings::Settings short_array = tarvex_records::settings::settings_default();
    short_array.scrollback_length = 250;
    short_array.dismissed_upgrade_version = "1.2.0";
    EXPECT_EQ(*second, short_array);
    EXPECT_EQ(reader.next_element(), false);

    EXPECT_EQ(read_settings("{}"), tarvex_records::settings::settings_default());
    EXPECT_EQ(read_settings("[]"), tarvex_records::settings::settings_default());
}

TEST(SettingsVisitor, FailuresAreTheReadersErrorsWithTheirPlace) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // In the "theme" case the column is that of the last letter of null: the brace, the key with
    // its quotes, the colon and the blank fill columns 1 to 10, and null takes 11 to 14. The long
    // array gives all 21 members by position, so its 22nd element is reported as trailing
    // characters.
    constexpr Case kCases[] = {
        {R"("Tarvex")", "invalid type: string \"Tarvex\", expected struct Settings at line 1"},
        {"null", "invalid type: null, expected struct Settings"},
        {R"({"theme": null})", "invalid type: null, expected a string at line 1 column 14"},
        {R"({"scrollback_length": -1})", "invalid value: integer `-1`, expected u64"},
        {R"({"terminal_line_length": 70000})", "invalid value: integer `70000`, expected u16"},
        {R"({"hide_pane_headers": true, "hide_pane_headers": true})",
         "duplicate field `hide_pane_headers`"},
        {R"({"command_input_behavior": "selectAll"})",
         "unknown variant `selectAll`, expected one of `select_all_clear_on_blur`, `select_all`, "
         "`clear`"},
        {R"({"map_area_prefs": [["00000000-0000-0001-0000-000000000002", true]]})",
         "invalid length 2, expected struct MapAreaPref with 3 elements"},
        {R"({"map_area_prefs": [{"area_id": "00000000-0000-0001-0000-000000000002",
             "disabled": true}]})",
         "missing field `updated_at`"},
        {R"({"logging": {"enabled": false, "enabled": true}})", "duplicate field `enabled`"},
        {R"({"theme_tweaks": []})", "invalid type: sequence, expected a map"},
        {R"([1, null, null, true, null, "f", 16, null, "t", {}, ";", "", "clear", true, [], [],
             [true, false], false, "0123456789abcdef0123456789abcdef", {}, 60, "one too many"])",
         "trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(read_settings(c.text), HasError(c.error));
    }
}

TEST(SettingsVisitor, NestingBeyondTheReadersBudgetFails) {
    // The 200 levels under an unknown key are skipped and pass, while the 130 under "overrides"
    // belong to a value that is kept and fail. Depth alone is therefore not what decides.
    std::string deep = R"({"unknown": )" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_THAT(read_settings(deep), IsOk()) << "skipped values do not count against the budget";
    std::string tweaks = R"({"theme_tweaks": {"t": {"overrides": )";
    tweaks += std::string(130, '[') + std::string(130, ']') + "}}}";
    EXPECT_FALSE(read_settings(tweaks));
}

} // namespace
} // namespace tarvex_records::server_config
