/*
 * Covers the settings section on an installed package's page, the switch that turns a package on
 * or off, and the choice between alternatives of the same name. Most tests send messages through a
 * window's state and then compare the form, the status text, the requests for a session reload and
 * what reached the disk or the credential store. For the section to appear, the lock must be
 * written first, then loaded into the window, and then the page opened. Two table tests check in
 * detail which writes a save produces and what a toggle changes.
 */
#include "element/inspect.hpp"
#include "script_packages/package_cache.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_secrets.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/package_settings/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_ui::windows::automations::settings_page_tests {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
namespace json = tarvex_platform::json;
using tarvex_testing::FakeCredentialStore;
using ::testing::Contains;
using testing::drive;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::string_view kWeather = "tarvex://ann/weather";

// True if at least one of the requests reloads the sessions, wherever it stands in the list.
bool reloads(const std::vector<Request>& requests) {
    return std::ranges::any_of(requests, [](const Request& request) {
        return std::holds_alternative<request::ReloadSessions>(request);
    });
}

// A window on the server "ice" below `home`, signed out and without a credential store.
State window_at(const std::filesystem::path& home) {
    return make_state({.id = {},
                       .server_name = "ice",
                       .session = 1,
                       .home = home,
                       .cloud = {},
                       .server_host = std::nullopt,
                       .advanced_scripting = false,
                       .credentials = {}});
}

// Weather declares parameters and plain has none, so the two pages show the section present and
// absent. Both are put in the lock by hand, which skips the install and its dialogs.
class PackageSettingsPageTest : public testing::PackageWindowTest {
protected:
    PackageSettingsPageTest() {
        // City is required and has a default, token is a required secret, note is optional with a
        // default, and pin is a secret number, which is stored with the plain values.
        registry_.publish("ann", "weather",
                          {.version = "1.0.0",
                           .manifest_extra =
                               R"(,"params":[{"key":"city","required":true,"default":"north"},)"
                               R"({"key":"token","secret":true,"required":true},)"
                               R"({"key":"note","default":"hi"},)"
                               R"({"key":"pin","secret":true,"type":"number"}])"});
        registry_.publish("ann", "plain", {.version = "1.0.0"});
    }

    // The order matters: the lock is written, the window reads it into its index, and the page
    // opens last, because a package the index does not list gets no section.
    State opened(bool enabled, std::string_view specifier = kWeather) {
        EXPECT_TRUE(script_packages::package_lock_save(
            home_.path(), "ice",
            {{.specifier = std::string(kWeather), .enabled = enabled},
             {.specifier = "tarvex://ann/plain", .enabled = true}}));
        State state = open_window();
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenInstalledPackage{std::string(specifier)}});
        return state;
    }
    // The trailing false addresses the edit to the settings page and not to the required values
    // dialog.
    static void type(State& state, std::string key, std::string text) {
        (void)drive(state, PackageSettings{ParamValueEdited{
                               std::move(key), param_edit::Set{std::move(text)}, false}});
    }
    static std::vector<Request> save(State& state) {
        return drive(state, PackageSettings{SavePackageSettings{}});
    }
    static std::vector<Request> clear(State& state, std::string key) {
        return drive(state, PackageSettings{ClearPackageSecret{std::move(key)}});
    }
    std::optional<std::string> secret(std::string_view key) const {
        return PackageWindowTest::secret(kWeather, key);
    }
    // Asks for the section as weather's page would show it, and gives an empty list when there is
    // none.
    static std::vector<std::string> texts(const State& state) {
        auto view = package_settings::package_settings_view(state, kWeather);
        return view ? element::texts(*view) : std::vector<std::string>{};
    }
};

TEST_F(PackageSettingsPageTest, SavesWhatNeedsWritingKeepsSecretsOutOfTheFormAndClearsThem) {
    // With city stored up front, the blank token is the one thing that stops the first save.
    ASSERT_TRUE(script_packages::package_params_save(
        home_.path() / "ice", {{std::string(kWeather), {{"city", json::Value("south")}}}}));
    State state = opened(true);
    ASSERT_TRUE(state.package_settings.settings);
    const PackageSettingsPage& page = *state.package_settings.settings;
    EXPECT_EQ(page.values.at("city"), ParamValue{std::string("south")});
    EXPECT_EQ(page.values.at("note"), ParamValue{std::string()})
        << "a default is the package's own, not a stored value";
    EXPECT_THAT(page.stored_secrets, IsEmpty());
    EXPECT_THAT(texts(state), Contains("Values this package reads at runtime. Required ones must "
                                       "be set for it to load."));
    EXPECT_FALSE(package_settings::package_settings_view(state, "tarvex://ann/plain"))
        << "the section belongs to its own package's page";

    // A refused save requests no reload. The reason goes to the form's message, not to the status
    // text.
    EXPECT_THAT(save(state), IsEmpty());
    EXPECT_EQ(state.package_settings.settings->message, "'token' is required.");
    type(state, "token", "  s3cret  ");
    EXPECT_FALSE(state.package_settings.settings->message) << "an edit clears the message";
    EXPECT_TRUE(reloads(save(state))) << "an enabled package's sessions reload";
    EXPECT_EQ(secret("token"), "s3cret");
    // City was not edited but is written again with its stored value because it is required. Note
    // was never touched, so neither a blank nor its default "hi" is stored.
    EXPECT_EQ(values(), (script_packages::PackageParamValues{
                            {std::string(kWeather), {{"city", json::Value("south")}}}}))
        << "an untouched optional default is not written";
    EXPECT_EQ(state.status.text, "Saved settings.");
    EXPECT_TRUE(state.package_settings.settings->saved);
    // After the save the secret's field is blank again, and the form just remembers that a secret
    // exists under that key.
    EXPECT_EQ(state.package_settings.settings->values.at("token"), ParamValue{std::string()});
    EXPECT_THAT(state.package_settings.settings->stored_secrets, ElementsAre("token"));
    EXPECT_THAT(texts(state), Contains("Saved."));
    // The Clear button depends on a stored secret; it is gone again once the token has been
    // cleared further down.
    EXPECT_THAT(texts(state), Contains("Clear"));

    // Note was blank already, but the edit still counts as a change: the saved mark goes away and
    // the key becomes part of the next save.
    type(state, "note", "");
    EXPECT_FALSE(state.package_settings.settings->saved);
    type(state, "pin", "42");
    (void)save(state);
    EXPECT_EQ(secret("token"), "s3cret") << "a blank secret keeps the stored one";
    EXPECT_EQ(values().at(std::string(kWeather)).at("pin"), json::Value(42))
        << "a secret number is a value";
    // Pin is declared secret, yet as a number it lives in the values file and the credential store
    // holds nothing for it.
    EXPECT_FALSE(secret("pin"));
    EXPECT_FALSE(values().at(std::string(kWeather)).contains("note"));
    // Stores a real value first, so that blanking it afterwards shows a removal and not just a
    // value that was never there.
    type(state, "note", "later");
    (void)save(state);
    type(state, "note", "");
    (void)save(state);
    EXPECT_FALSE(values().at(std::string(kWeather)).contains("note"))
        << "an emptied optional value is taken out";

    EXPECT_TRUE(reloads(clear(state, "token")));
    EXPECT_FALSE(secret("token"));
    EXPECT_EQ(state.status.text, "Cleared secret.");
    EXPECT_THAT(state.package_settings.settings->stored_secrets, IsEmpty());
    EXPECT_FALSE(state.package_settings.settings->saved);
    EXPECT_THAT(texts(state), Not(Contains("Clear")));
    EXPECT_THAT(clear(state, "city"), IsEmpty()) << "only a secret is cleared";

    // Opened again, the section reads what was stored.
    (void)drive(state, Navigate{GoHome{}});
    // Leaving the page drops the form, so the values seen after reopening must come from storage.
    EXPECT_FALSE(state.package_settings.settings);
    (void)drive(state, Navigate{OpenInstalledPackage{std::string(kWeather)}});
    ASSERT_TRUE(state.package_settings.settings);
    // The stored number 42 comes back as the text "42", since the form holds numbers as typed
    // text.
    EXPECT_EQ(state.package_settings.settings->values.at("pin"), ParamValue{std::string("42")});
}

// The section's manifest is the running version's from the package cache, else the one the
// page's own resolve brings: an opening resolves once either way.
TEST_F(PackageSettingsPageTest, TheSectionReadsTheCachedRunningVersionElseThePagesResolve) {
    // Counts resolve requests by looking for their path in everything the fake server has received
    // so far.
    const auto resolves = [&] {
        return std::ranges::count_if(server_.requests(), [](const auto& request) {
            return request.target.find("/packages/resolve") != std::string::npos;
        });
    };
    const auto keys = [](const State& state) {
        std::vector<std::string> declared;
        // No section gives an empty list, so a missing section fails the comparison instead of
        // reading an empty optional.
        if (!state.package_settings.settings) return declared;
        for (const PackageParameter& parameter : state.package_settings.settings->parameters)
            declared.push_back(parameter.key);
        return declared;
    };
    State state = opened(true);
    (void)drive(state, Navigate{GoHome{}});
    // Opening the window has already caused requests, so the check compares the difference and not
    // the total.
    const auto before = resolves();
    (void)drive(state, Navigate{OpenInstalledPackage{std::string(kWeather)}});
    EXPECT_EQ(resolves() - before, 1);
    EXPECT_THAT(keys(state), ElementsAre("city", "token", "note", "pin"));

    // The cached 0.9.0 declares just zone while the published 1.0.0 declares four other keys, so
    // the keys shown tell which manifest was used.
    script_packages::CachedResolution cached{.version = "0.9.0",
                                             .integrity = "sha256-x",
                                             .manifest = {},
                                             .modules = {},
                                             .dependencies = {}};
    cached.manifest.version = "0.9.0";
    cached.manifest.params = {{.key = "zone"}};
    ASSERT_TRUE(script_packages::write_cached_resolution(
        script_packages::package_cache_dir(home_.path()), "ann", "weather", cached));
    // The lock has to name 0.9.0 as the version last resolved, since that is what ties the package
    // to the cached manifest. The reload after it brings the change into the window.
    ASSERT_TRUE(script_packages::package_lock_save(
        home_.path(), "ice",
        {{.specifier = std::string(kWeather), .last_resolved_version = "0.9.0"}}));
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    // Taken after the reload, so that requests made by the reload itself do not count towards the
    // page's one.
    const auto again = resolves();
    (void)drive(state, Navigate{OpenInstalledPackage{std::string(kWeather)}});
    EXPECT_EQ(resolves() - again, 1) << "the page's own";
    EXPECT_THAT(keys(state), ElementsAre("zone"));
}

TEST_F(PackageSettingsPageTest, FailuresSayWhichValueAndKeepTheForm) {
    // Stores a secret before the page opens, both to see it reported as stored and to notice later
    // if a failed save replaced it.
    ASSERT_TRUE(script_packages::package_secret_store(
        tarvex_records::record_files::make_secret_context(*store_, home_.path()), "ice", kWeather,
        "token", "old"));
    State state = opened(false);
    ASSERT_TRUE(state.package_settings.settings);
    EXPECT_THAT(state.package_settings.settings->stored_secrets, ElementsAre("token"));
    EXPECT_EQ(state.package_settings.settings->values.at("token"), ParamValue{std::string()})
        << "a stored secret never reaches the form";

    // A folder where the values file belongs makes the write of city fail. City is declared before
    // token, so token is never reached.
    const std::filesystem::path file = home_.path() / "ice" / "tarvex.params.json";
    std::filesystem::create_directories(file);
    type(state, "city", "south");
    type(state, "token", "new");
    (void)save(state);
    EXPECT_THAT(state.package_settings.settings->message.value_or(""),
                ::testing::StartsWith("Failed to save 'city': Failed to read "));
    EXPECT_EQ(secret("token"), "old") << "the walk stops at the first failure, in order";
    EXPECT_THAT(state.package_settings.settings->edited_keys, ElementsAre("city", "token"))
        << "a failed save keeps what was edited";
    std::filesystem::remove(file);

    // When the delete fails, the key must stay listed as stored; otherwise the form would claim
    // that the secret is gone while it is still there.
    store_->break_operation(FakeCredentialStore::Operation::Delete);
    EXPECT_THAT(clear(state, "token"), IsEmpty());
    EXPECT_THAT(
        state.package_settings.settings->message.value_or(""),
        ::testing::StartsWith(
            "Failed to clear 'token': Failed to delete package secret from the OS keyring"));
    EXPECT_THAT(state.package_settings.settings->stored_secrets, ElementsAre("token"));
    // Undoes the broken delete, so the next part runs with a failing write as its single fault.
    store_->repair_all();

    store_->break_operation(FakeCredentialStore::Operation::Set);
    // Nothing is typed again: city and token are still in the form from the failed save. The token
    // now lands in the fallback file, and the status text says so.
    EXPECT_FALSE(reloads(save(state))) << "a disabled package that nothing needs reloads nothing";
    EXPECT_EQ(state.status.text, "Saved settings. Saved to a scrambled file on this device: the "
                                 "OS keychain is unavailable.");
    EXPECT_EQ(script_packages::package_secrets_fallback_load(home_.path() / "ice").size(), 1U);
}

TEST_F(PackageSettingsPageTest, NoSectionWithoutParametersAndStaleAnswersAreDropped) {
    // With no section open, saving and clearing must do nothing, even though token is a valid key
    // on the other package.
    State state = opened(true, "tarvex://ann/plain");
    EXPECT_FALSE(state.package_settings.settings);
    EXPECT_THAT(save(state), IsEmpty());
    EXPECT_THAT(clear(state, "token"), IsEmpty());

    // The weather page's answer arrives after its page was left.
    PackageSettingsLoaded late;
    late.page.specifier = std::string(kWeather);
    late.page.parameters = {{.key = "city"}};
    late.page.values = {{"city", ParamValue{std::string()}}};
    (void)drive(state, PackageSettings{late});
    EXPECT_FALSE(state.package_settings.settings);

    (void)drive(state, Navigate{OpenInstalledPackage{"tarvex://nobody/else"}});
    // Checks the field that names the package a section is for, not just the section itself, so
    // not even a pending one is left behind.
    EXPECT_FALSE(state.package_settings.settings_for) << "a package not in the lock has no section";
}

// Calls the function behind the save directly, with no window or storage, so that each rule can be
// read off one row of the table.
TEST(PackageSettingsWrites, WhatASaveWritesOrWhyItWritesNothing) {
    using script_packages::ParamType;
    using Written = std::vector<std::pair<std::string, std::string>>;
    const std::vector<PackageParameter> parameters = {
        {.key = "city", .required = true},
        {.key = "token", .secret = true, .required = true},
        {.key = "count", .type = ParamType::Number},
        {.key = "note"},
    };
    // One row: the text in the fields, the keys edited, the secrets already stored, and either the
    // expected writes or the expected error.
    struct Case {
        std::string name;
        std::map<std::string, std::string, std::less<>> typed;
        std::set<std::string, std::less<>> edited;
        std::set<std::string, std::less<>> stored;
        std::variant<Written, std::string> expected;
    };
    // In the first row note holds "n" but is not in the edited set, so it is not written, while
    // city and token are required and written regardless. In the last row the stored token raises
    // no complaint, which leaves the blank city as the error.
    const std::vector<Case> cases = {
        {"required values are written edited or not, optional ones only once edited",
         {{"city", "x"}, {"token", " t "}, {"note", "n"}},
         {},
         {},
         Written{{"city", "\"x\""}, {"token", "secret t"}}},
        {"a blank secret keeps a stored one",
         {{"city", "x"}, {"note", ""}},
         {"note"},
         {"token"},
         Written{{"city", "\"x\""}, {"note", "unset"}}},
        {"a required blank secret with none stored",
         {{"city", "x"}},
         {},
         {},
         std::string("'token' is required.")},
        {"a refused later value stops the whole save",
         {{"city", "x"}, {"token", "t"}, {"count", "many"}},
         {"count"},
         {},
         std::string("'count': must be a number.")},
        {"a required value left blank",
         {{"city", "  "}},
         {},
         {"token"},
         std::string("'city' is required.")},
    };
    for (const Case& test : cases) {
        PackageSettingsPage page;
        page.parameters = parameters;
        // Gives each declared parameter a field, blank unless the row types something, as the form
        // itself does when it opens.
        for (const auto& parameter : parameters) {
            const auto typed = test.typed.find(parameter.key);
            page.values.emplace(
                parameter.key,
                ParamValue{typed == test.typed.end() ? std::string() : typed->second});
        }
        page.edited_keys = test.edited;
        page.stored_secrets = test.stored;
        const auto writes = package_settings::package_settings_writes(page);
        // A row that expects an error compares the text exactly. If the call succeeds by mistake,
        // the empty string on the left makes the check fail.
        if (const auto* error = std::get_if<std::string>(&test.expected)) {
            EXPECT_EQ(writes ? std::string() : writes.error(), *error) << test.name;
            continue;
        }
        ASSERT_TRUE(writes) << test.name << ": " << writes.error();
        Written written;
        // Flattens the three kinds of write into text. A secret gets a prefix, a value is printed
        // as JSON so that the text "x" keeps its quotes and differs from a number, and a removal
        // reads "unset".
        for (const auto& [key, write] : *writes) {
            if (const auto* secret = std::get_if<script_packages::param_write::Secret>(&write)) {
                written.emplace_back(key, "secret " + secret->text);
            } else if (const auto* value =
                           std::get_if<script_packages::param_write::Value>(&write)) {
                written.emplace_back(
                    key, json::to_text(value->value, {.layout = json::Layout::Compact}).value());
            } else {
                written.emplace_back(key, "unset");
            }
        }
        EXPECT_EQ(written, std::get<Written>(test.expected)) << test.name;
    }
}

// What the status names and what the lock stores differ: switching a off reports b as well,
// although b's own flag was off all along and b was running just because a needed it.
TEST(PackageEnabledToggle, NamesWhatComesAndGoesWithItAndLeavesANeededRequirementAlone) {
    // a requires b, which came with it; c stands alone.
    struct Case {
        std::string name;
        std::string toggled;
        // The defaults describe a working setup with a switched on; the rows then change one
        // condition at a time.
        bool a_enabled = true;
        bool broken_lock = false;
        // Status is compared exactly, notice by its beginning. When both are empty, as for b while
        // a needs it, the toggle must do nothing at all.
        std::optional<std::string> status;
        std::optional<std::string> notice;
    };
    const std::vector<Case> cases = {
        {"off", "tarvex://x/a", true, false, "Disabled a + b (no longer required).", {}},
        {"on", "tarvex://x/a", false, false, "Enabled a + b (dependencies).", {}},
        {"alone", "tarvex://x/c", true, false, "Enabled c.", {}},
        {"needed by a", "tarvex://x/b", true, false, {}, {}},
        {"not installed",
         "tarvex://x/ghost",
         true,
         false,
         {},
         "Failed to update enabled state: package tarvex://x/ghost is not installed"},
        {"unreadable lock", "tarvex://x/c", true, true, {}, "Failed to update enabled state: "},
    };
    for (const Case& test : cases) {
        tarvex_testing::TempDir home;
        const std::vector<script_packages::LockedPackage> lock = {
            {.specifier = "tarvex://x/a", .enabled = test.a_enabled},
            {.specifier = "tarvex://x/b", .enabled = false, .installed_as_requirement = true},
            {.specifier = "tarvex://x/c", .enabled = false}};
        ASSERT_TRUE(script_packages::package_lock_save(home.path(), "ice", lock));
        // Overwrites the good lock after it was saved, so the window's index still knows the
        // packages and the failure comes from reading the file.
        if (test.broken_lock) {
            std::ofstream(home.path() / "ice" / script_packages::kPackageLockFileName) << "{";
        }
        State state = window_at(home.path());
        package_index::PackageIndex& index = state.packages.index;
        // Fills the index by hand in place of a reload, because this window has no cloud
        // connection that could supply what a requires.
        index.replace_installed(lock);
        index.refresh_records({});
        const std::vector<package_index::PackageRequirement> requires_b = {{"tarvex://x/b", "^1"}};
        index.record_requirements("tarvex://x/a", requires_b);

        const auto requests = drive(state, PackageSettings{TogglePackageEnabled{test.toggled}});
        EXPECT_EQ(state.status.text, test.status) << test.name;
        if (test.notice) {
            EXPECT_THAT(state.packages.page_notice.value_or(""),
                        ::testing::StartsWith(*test.notice))
                << test.name;
        } else {
            EXPECT_FALSE(state.packages.page_notice) << test.name;
        }
        // A reload goes with a status text and with nothing else: a refused or ignored toggle must
        // leave the sessions alone.
        EXPECT_EQ(reloads(requests), test.status.has_value()) << test.name;
        // The damaged lock cannot be loaded again, so there are no flags to compare.
        if (test.broken_lock) continue;
        auto written = script_packages::package_lock_load(home.path(), "ice");
        ASSERT_TRUE(written) << test.name;
        for (std::size_t i = 0; i < lock.size(); ++i) {
            // Just the toggled entry may change in the lock. For "off" that is a going from true
            // to false, while b stays false although the status mentions it.
            const bool flipped = test.status && lock[i].specifier == test.toggled;
            EXPECT_EQ(written->packages[i].enabled, flipped ? !lock[i].enabled : lock[i].enabled)
                << test.name << ": " << lock[i].specifier;
            EXPECT_EQ(state.packages.index.installed()[i].enabled, written->packages[i].enabled)
                << test.name << ": the window's copy follows the lock";
        }
    }
}

// Map and map differ in case, so the packages are told apart by their full specifier and not by a
// lowercased name.
TEST(PackageSwitch, TurnsTheChosenOneOnAndTheOthersOffInOneLockChange) {
    tarvex_testing::TempDir home;
    ASSERT_TRUE(
        script_packages::package_lock_save(home.path(), "ice",
                                           {{.specifier = "tarvex://ann/map", .enabled = true},
                                            {.specifier = "tarvex://bob/Map", .enabled = false},
                                            {.specifier = "tarvex://cy/map", .enabled = true}}));
    State state = window_at(home.path());
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    // The list to switch off also names dee/map, which is not in the lock. It must be passed over
    // and not added as a disabled entry, so three entries remain.
    const auto switched =
        drive(state, PackageSettings{ChoosePackageAlternative{
                         "tarvex://bob/Map", {"tarvex://ann/map", "tarvex://dee/map"}}});
    EXPECT_TRUE(reloads(switched));
    EXPECT_EQ(state.status.text, "Switched to Map.");
    std::vector<std::pair<std::string, bool>> flags;
    for (const auto& entry : state.packages.index.installed())
        flags.emplace_back(entry.specifier, entry.enabled);
    EXPECT_EQ(flags, (std::vector<std::pair<std::string, bool>>{{"tarvex://ann/map", false},
                                                                {"tarvex://bob/Map", true},
                                                                {"tarvex://cy/map", true}}))
        << "the window reads the lock again; an alternative not named stays as it was";

    (void)drive(state, PackageSettings{ChoosePackageAlternative{"tarvex://dee/map", {}}});
    // Being chosen is different from being switched off: dee/map was ignored in the list above,
    // but choosing it appends it to the lock, switched on.
    ASSERT_EQ(state.packages.index.installed().size(), 4U) << "one not in the lock is added";
    EXPECT_EQ(state.packages.index.installed().back().specifier, "tarvex://dee/map");
    EXPECT_TRUE(state.packages.index.installed().back().enabled);

    // With an unreadable lock the switch must report the failure in the status text and request no
    // reload.
    std::ofstream(home.path() / "ice" / script_packages::kPackageLockFileName) << "{";
    EXPECT_FALSE(reloads(drive(state, PackageSettings{ChoosePackageAlternative{
                                          "tarvex://ann/map", {"tarvex://bob/Map"}}})));
    EXPECT_THAT(state.status.text.value_or(""), ::testing::StartsWith("Couldn't switch: "));
}

} // namespace
} // namespace tarvex_ui::windows::automations::settings_page_tests
