/*
 * Checks how settings are read from and written to settings.json in a home folder, and how the
 * separate update-check-seed file changes the outcome. The fixture puts text on disk, runs the
 * load with standard error captured, and hands back both the settings and the warnings, since a
 * failed load still returns usable settings and reports the problem only as text. Save tests go
 * the other way and compare the file's exact text, or load it again and compare whole objects.
 * Where a seed file exists it takes part in the load, so it has to be written before the load
 * call.
 */
#include "settings/settings.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::settings {
namespace {

using fixtures::ServerHome;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Compared as the whole of standard error, so a parse failure prints this one line and nothing
// about which field was wrong.
constexpr std::string_view kParseWarning =
    "Warning: Failed to load settings, using defaults: Failed to parse settings.json\n";

// The exact text of saved defaults, with no newline after the last brace. Being a raw string,
// raw_line_prefix holds four backslashes here, which JSON decodes to two. Adding, renaming or
// reordering a saved field means changing this text too.
constexpr std::string_view kDefaultText = R"({
  "scrollback_length": 100000,
  "auto_check_for_updates": true,
  "terminal_font_family": "Geist Mono",
  "terminal_font_size": 16.0,
  "theme": "Tarvex",
  "command_separator": ";",
  "raw_line_prefix": "\\\\",
  "command_input_behavior": "select_all_clear_on_blur",
  "hide_pane_headers": true,
  "logging": {
    "enabled": true,
    "log_raw": false
  },
  "advanced_scripting_features": false
})";

// Takes only text that parses, because the result is unwrapped without a check.
AreaId area(std::string_view text) { return tarvex_platform::uuid::parse_uuid(text).value(); }

// GoogleTest builds a new fixture object for each test, so no settings or seed file carries over
// from one test to the next.
class SettingsFileTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home_.home() / "settings.json"; }

    // Loads with standard error captured; `warnings` receives what was written there.
    Settings load(std::string& warnings) const {
        ::testing::internal::CaptureStderr();
        Settings settings = settings_load(home_.home());
        // Ends the capture begun above. GoogleTest allows one stderr capture at a time, so a test
        // must not call this helper while its own capture is still open.
        warnings = ::testing::internal::GetCapturedStderr();
        return settings;
    }

    // The loops below call this repeatedly and count on each write replacing the text of the case
    // before.
    Settings load_text(std::string_view text, std::string& warnings) const {
        fixtures::ServerHome::write(file(), text);
        return load(warnings);
    }

    fixtures::ServerHome home_;
};

TEST_F(SettingsFileTest, MissingEmptyOrUnknownOnlyFilesLoadTheDefaultsSilently) {
    std::string warnings;
    // Nothing has been written yet, so this is the missing-file case.
    EXPECT_EQ(load(warnings), settings_default());
    EXPECT_EQ(warnings, "");
    EXPECT_FALSE(std::filesystem::exists(file())) << "loading writes nothing";

    // Unknown keys are skipped whatever their value, here an array holding a number and an object.
    for (std::string_view text : {"{}", " \n{ \"from_a_newer_version\": [1, {\"x\": null}] }\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(load_text(text, warnings), settings_default());
        EXPECT_EQ(warnings, "");
    }
}

TEST_F(SettingsFileTest, DefaultsAreTheDocumentedOnesAndSaveInDeclaredOrderWithNothingElse) {
    const Settings defaults = settings_default();
    EXPECT_EQ(defaults.scrollback_length, 100'000U);
    EXPECT_EQ(defaults.raw_line_prefix, "\\\\");
    EXPECT_EQ(defaults.command_input_behavior, CommandInputBehavior::SelectAllClearOnBlur);
    EXPECT_TRUE(defaults.secret_fallback_key.is_built_in());

    ASSERT_THAT(settings_save(home_.home(), defaults), IsOk());
    // Fields such as secret_fallback_key and script_limits do not appear in the expected text, so
    // a save leaves them out while they hold their defaults.
    EXPECT_EQ(fixtures::ServerHome::read(file()), kDefaultText);
}

TEST_F(SettingsFileTest, AcceptedFormsReadAsTheirValues) {
    struct Case {
        std::string_view text;
        void (*check)(const Settings&);
    };
    const Case cases[] = {
        {R"({"command_input_behavior": {"clear": null}})",
         [](const Settings& s) {
             // A choice may also be written as an object with one key and a null value.
             EXPECT_EQ(s.command_input_behavior, CommandInputBehavior::Clear);
         }},
        {R"({"command_input_behavior": "select_all"})",
         [](const Settings& s) {
             EXPECT_EQ(s.command_input_behavior, CommandInputBehavior::SelectAll);
         }},
        {R"({"terminal_font_size": 14})",
         [](const Settings& s) { EXPECT_EQ(s.terminal_font_size, 14.0F); }},
        {R"({"terminal_line_length": 0, "api_base_url": null})",
         [](const Settings& s) {
             // Zero is a value that was set, distinct from the unset state that null gives for
             // api_base_url.
             EXPECT_EQ(s.terminal_line_length, std::optional<std::uint16_t>(0));
             EXPECT_EQ(s.api_base_url, std::nullopt);
         }},
        {"[500]",
         [](const Settings& s) {
             // An array fills the fields by position: 500 lands in the first one,
             // scrollback_length, and the fields beyond its end keep their defaults.
             EXPECT_EQ(s.scrollback_length, 500U);
             EXPECT_EQ(s.theme, "Tarvex");
         }},
        {R"({"logging": [false], "theme_tweaks": {"Dusk": {"contrast": 0.5, "extra": 1}}})",
         [](const Settings& s) {
             // The same positional form works one level down: the single false sets enabled, and
             // log_raw keeps its default.
             EXPECT_EQ(s.logging, (LoggingSettings{.enabled = false, .log_raw = false}));
             EXPECT_EQ(s.theme_tweaks.at("Dusk"), (ThemeTweaks{.contrast = 0.5F, .overrides = {}}));
         }},
        {R"({"script_limits": {"package_heap_mib": 64, "live_timers": 50}})",
         [](const Settings& s) {
             EXPECT_EQ(s.script_limits.package_heap_mib, 64U);
             EXPECT_EQ(s.script_limits.live_timers, 50U);
             // Limits absent from the object keep their own defaults instead of becoming zero.
             EXPECT_EQ(s.script_limits.package_callback_ms, 2'000U);
             EXPECT_EQ(s.script_limits.package_storage_bytes, 10U * 1024 * 1024);
         }},
        {R"({"disabled_map_areas": ["{0123ABCD-4567-89EF-0A1B-C2D3E4F5A6B7}"]})",
         [](const Settings& s) {
             // Braces and capital letters are accepted and give the same id as the plain
             // lower-case form.
             EXPECT_EQ(s.disabled_map_areas,
                       std::vector<AreaId>{area("0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string warnings;
        c.check(load_text(c.text, warnings));
        EXPECT_EQ(warnings, "");
    }
}

TEST_F(SettingsFileTest, AnyInvalidContentFallsBackToAllDefaultsWithTheParseWarning) {
    // Most texts also carry a valid theme, so a loader that kept the good fields would return
    // "Dusk" and fail the comparison. Rejected here are 70000, which exceeds the 16-bit maximum of
    // 65535, a choice in the wrong letter case or with two keys, a repeated key even with equal
    // values, null for a field that is not optional, a map_area_prefs entry without updated_at,
    // and text after the closing brace.
    const std::string_view texts[] = {
        R"({"theme": "Dusk", "terminal_line_length": 70000})",
        R"({"theme": "Dusk", "command_input_behavior": "Clear"})",
        R"({"theme": "Dusk", "command_input_behavior": {"clear": null, "select_all": null}})",
        R"({"theme": "Dusk", "scrollback_length": -1})",
        R"({"theme": "Dusk", "scrollback_length": 1.5})",
        R"({"theme": "Dusk", "theme": "Dusk"})",
        R"({"theme": null})",
        R"({"theme": "Dusk", "map_area_prefs": [{"area_id": "0123abcd-4567-89ef-0a1b-c2d3e4f5a6b7", "disabled": true}]})",
        R"({"theme": "Dusk", "disabled_map_areas": ["not-a-uuid"]})",
        R"({"theme": "Dusk"} x)",
        R"({"theme": "Dusk", "secret_fallback_key": "too short"})",
        "\"Dusk\"",
        "",
    };
    for (std::string_view text : texts) {
        SCOPED_TRACE(text);
        std::string warnings;
        EXPECT_EQ(load_text(text, warnings), settings_default());
        EXPECT_EQ(warnings, kParseWarning);
    }
}

TEST_F(SettingsFileTest, UnreadableFilesFallBackWithTheReadWarning) {
    std::string warnings;
    // The byte 0xff never occurs in UTF-8, so this counts as a failed read and not a failed parse;
    // the warning names the path.
    fixtures::ServerHome::write(file(), "{\"theme\": \"\xff\"}");
    EXPECT_EQ(load(warnings), settings_default());
    EXPECT_EQ(warnings, "Warning: Failed to load settings, using defaults: Failed to read "
                        "settings.json at " +
                            file().string() + "\n");

    // The file has to go first, as create_directories fails when a regular file holds the path.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file());
    EXPECT_EQ(load(warnings), settings_default());
    // Only the beginning is compared, which leaves room for further detail after the first line.
    EXPECT_THAT(warnings, StartsWith("Warning: Failed to load settings, using defaults: Failed to "
                                     "read settings.json at " +
                                     file().string() + "\n"));
}

TEST_F(SettingsFileTest, LoadSaveLoadKeepsEveryField) {
    Settings settings;
    // The largest 64-bit value; passing it through a double, with 53 bits of precision, would
    // change it.
    settings.scrollback_length = 18'446'744'073'709'551'615ULL;
    settings.api_base_url = "https://api.example.test";
    settings.dismissed_upgrade_version = "0.5.0";
    settings.auto_check_for_updates = false;
    settings.dismissed_signin_banner_version = "0.4.1";
    settings.terminal_font_family = "Mono \"Nerd\"";
    // As a float this is about 13.10000038, so the text check below fails if the value is widened
    // to double before printing.
    settings.terminal_font_size = 13.1F;
    settings.terminal_line_length = 65535;
    settings.theme = "Dusk";
    settings.theme_tweaks = {{"Dusk", {.background = -0.25F, .overrides = {{"red", "#ff0000"}}}},
                             {"Dawn", {.saturation = 1.0F, .overrides = {}}}};
    settings.command_separator = "&&";
    settings.raw_line_prefix = "/raw ";
    settings.command_input_behavior = CommandInputBehavior::Clear;
    settings.hide_pane_headers = false;
    // Listed in descending order, so sorting on save or load would break the final comparison.
    settings.disabled_map_areas = {area("00000000-0000-0000-0000-000000000002"),
                                   area("00000000-0000-0000-0000-000000000001")};
    settings.map_area_prefs = {
        {.area_id = area("00000000-0000-0000-0000-000000000001"),
         .disabled = true,
         .updated_at =
             tarvex_platform::date_time::parse_rfc3339("2024-05-01T10:30:00.5Z").value()}};
    settings.logging = {.enabled = false, .log_raw = true};
    settings.cloud_stall_seconds = 7;
    settings.advanced_scripting_features = true;
    settings.secret_fallback_key =
        record_files::FallbackKey::from_text("0123456789abcdefghijklmnopqrstuv").value();
    // Only two limits differ from their defaults; the others must still come back as defaults.
    settings.script_limits.package_stops_before_disable = 5;
    settings.script_limits.echo_line_bytes = 4096;

    ASSERT_THAT(settings_save(home_.home(), settings), IsOk());
    const std::string text = fixtures::ServerHome::read(file());
    EXPECT_THAT(text, HasSubstr("\"terminal_font_size\": 13.1,"));
    // All four numbers are written even when zero, while the empty overrides member is left out.
    // The comma after the brace shows Dawn is written before Dusk, although it was added second.
    EXPECT_THAT(text, HasSubstr(R"("Dawn": {
      "background": 0.0,
      "brightness": 0.0,
      "contrast": 0.0,
      "saturation": 1.0
    },)"));
    // Half a second comes back with three digits, .5 as .500.
    EXPECT_THAT(text, HasSubstr(R"("updated_at": "2024-05-01T10:30:00.500Z")"));
    std::string warnings;
    EXPECT_EQ(load(warnings), settings);
    EXPECT_EQ(warnings, "");
}

TEST_F(SettingsFileTest, AWholeFontSizeIsSavedWithAFraction) {
    std::string warnings;
    ASSERT_THAT(settings_save(home_.home(), load_text(R"({"terminal_font_size": 14})", warnings)),
                IsOk());
    EXPECT_THAT(fixtures::ServerHome::read(file()), HasSubstr("\"terminal_font_size\": 14.0,"));
}

TEST_F(SettingsFileTest, SavingOverAnInvalidFileKeepsItAside) {
    const std::string broken = R"({"theme": "Dusk", "scrollback_length": -1})";
    fixtures::ServerHome::write(file(), broken);
    // The save has to examine the existing file before replacing it, since afterwards the broken
    // text would be lost.
    ASSERT_THAT(settings_save(home_.home(), settings_default()), IsOk());

    const std::vector<std::string> names = fixtures::ServerHome::names_in(home_.home());
    ASSERT_EQ(names.size(), 2U);
    // The plain name is a prefix of the other, so it comes first in sorted order.
    EXPECT_EQ(names[0], "settings.json");
    EXPECT_THAT(names[1], StartsWith("settings.json.invalid-"));
    EXPECT_EQ(fixtures::ServerHome::read(home_.home() / names[1]), broken);
    EXPECT_EQ(fixtures::ServerHome::read(file()), kDefaultText);

    // A valid file is simply replaced.
    ASSERT_THAT(settings_save(home_.home(), settings_default()), IsOk());
    // Still two: the copy set aside earlier stays, and no second one is made.
    EXPECT_EQ(fixtures::ServerHome::names_in(home_.home()).size(), 2U);
}

TEST_F(SettingsFileTest, AFailedWriteNamesTheFile) {
    // A folder with something in it can be neither opened as a file for writing nor replaced by
    // renaming a file over it.
    std::filesystem::create_directories(file() / "in-the-way");
    EXPECT_THAT(settings_save(home_.home(), settings_default()),
                HasError("Failed to write settings.json at " + file().string() + ": "));
    EXPECT_TRUE(std::filesystem::is_directory(file() / "in-the-way"));
}

TEST_F(SettingsFileTest, TheUpdateCheckSeedOverridesTheSavedChoiceUntilDeleted) {
    struct Case {
        std::string_view file_value;
        std::string_view seed;
        bool expected;
    };
    // White space around the seed is ignored, so " 0\n" counts as 0 and turns a saved true into
    // false. Only 0 and 1 have an effect: "01" is not read as 1, and the saved false stands.
    const Case cases[] = {
        {"true", " 0\n", false}, {"false", "1", true},   {"false", "\t1\r\n", true},
        {"true", "true", true},  {"false", "01", false}, {"true", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        fixtures::ServerHome::write(home_.home() / "update-check-seed", c.seed);
        std::string warnings;
        const Settings settings =
            load_text("{\"auto_check_for_updates\": " + std::string(c.file_value) + "}", warnings);
        EXPECT_EQ(settings.auto_check_for_updates, c.expected);
        EXPECT_EQ(warnings, "");
    }
    // The seed applies after a failed load too.
    fixtures::ServerHome::write(home_.home() / "update-check-seed", "0");
    std::string warnings;
    // The unclosed array makes the load fall back to defaults, where the check is on; the seed of
    // 0 then turns it off.
    EXPECT_FALSE(load_text("[", warnings).auto_check_for_updates);
    EXPECT_EQ(warnings, kParseWarning);

    delete_update_check_seed(home_.home());
    EXPECT_FALSE(std::filesystem::exists(home_.home() / "update-check-seed"));
    ::testing::internal::CaptureStderr();
    delete_update_check_seed(home_.home());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a missing seed is fine";
}

TEST_F(SettingsFileTest, SeedFailuresAreWarnings) {
    // One folder with a child breaks both operations: it cannot be read as a file, and it cannot
    // be removed while it is not empty.
    std::filesystem::create_directories(home_.home() / "update-check-seed" / "x");
    std::string warnings;
    EXPECT_EQ(load(warnings), settings_default());
    EXPECT_THAT(warnings, StartsWith("Warning: failed to read update-check seed: "));
    // On Linux, error 21 is EISDIR, the result of reading a folder as a file.
    EXPECT_THAT(warnings, HasSubstr("(os error 21)\n"));

    ::testing::internal::CaptureStderr();
    delete_update_check_seed(home_.home());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                StartsWith("Warning: failed to delete update-check seed: "));
}

TEST(DismissSigninBanner, RecordsThisVersionAndChangesNothingElse) {
    Settings settings = settings_default();
    // Starts from an older version to show that an existing value is replaced, not just an unset
    // one filled.
    settings.dismissed_signin_banner_version = "0.3.0";
    dismiss_signin_banner(settings);
    Settings expected = settings_default();
    // Must match the version that dismiss_signin_banner records, so the two have to change
    // together.
    expected.dismissed_signin_banner_version = "0.4.1";
    EXPECT_EQ(settings, expected);
}

} // namespace
} // namespace tarvex_records::settings
