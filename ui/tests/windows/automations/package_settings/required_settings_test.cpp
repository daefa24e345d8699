/*
 * Drives an install of one package that requires another, and checks the dialogs that ask for
 * required values neither package has yet. An install writes the lock, shows the first dialog and
 * queues the next; a save or a skip moves the queue on, and the session reload is held back until
 * the last dialog closes. One test reloads the lock and the local package folders to see which
 * packages the index counts as needed. The last test calls the two functions behind the dialog
 * directly: one picks what is missing, the other turns the typed values into writes or an error.
 */
#include "element/inspect.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_secrets.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/package_settings/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
namespace json = tarvex_platform::json;
using tarvex_testing::FakeCredentialStore;
using ::testing::Contains;
using testing::drive;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kWeather = "tarvex://ann/weather";

// Both packages declare required values, so installing weather alone brings up two dialogs in a
// row, weather first and geo second.
class RequiredSettingsTest : public testing::PackageWindowTest {
protected:
    RequiredSettingsTest() {
        registry_.publish("bo", "geo",
                          {.version = "2.0.0",
                           .manifest_extra = R"(,"params":[{"key":"zone","required":true}])"});
        // The four parameters cover one case each: city has a default, token is a secret, count
        // must be a number, and note is optional, so the dialog leaves it out.
        registry_.publish("ann", "weather",
                          {.version = "1.0.0",
                           .manifest_extra =
                               R"(,"params":[{"key":"city","required":true,"default":"north"},)"
                               R"({"key":"token","secret":true,"required":true},)"
                               R"({"key":"count","type":"number","required":true},{"key":"note"}])",
                           .required_packages = {"tarvex://bo/geo@^2"}});
    }

    // Installs in two steps, because the first message stops at the consent question. The checks
    // in here are EXPECT, not ASSERT: a fatal assertion returns without a value and does not
    // compile in a function that returns a State.
    State installed(bool enable) {
        State state = open_window();
        (void)drive(state, Install{InstallCloudPackage{"ann", "weather"}});
        EXPECT_TRUE(state.install.consent);
        requests_ = drive(state, Install{InstallWithConsent{enable}});
        return state;
    }
    // The trailing true sends the edit to the dialog. With false the same message is an edit of
    // the settings page, and the dialog ignores it.
    static std::vector<Request> type(State& state, std::string key, std::string text) {
        return drive(state, PackageSettings{ParamValueEdited{
                                std::move(key), param_edit::Set{std::move(text)}, true}});
    }
    // Hides the fixture's two-argument lookup and fixes the package to weather, so a secret stored
    // for geo would not be found through it.
    std::optional<std::string> secret(std::string_view key) const {
        return PackageWindowTest::secret(kWeather, key);
    }

    // What the consent step asked for, kept so a test can check that no reload was requested
    // before the dialogs were answered.
    std::vector<Request> requests_;
};

TEST_F(RequiredSettingsTest, EachPackageWithMissingValuesAsksInTurnAndSavesWhereTheyBelong) {
    State state = installed(true);
    EXPECT_THAT(requests_, IsEmpty()) << "no reload while a dialog is open";
    ASSERT_TRUE(state.package_settings.shown_required);
    // Refers into the state, so it is read only up to the first save; once weather's dialog is
    // done, geo's entry takes that place.
    const RequiredSettingsEntry& entry = *state.package_settings.shown_required;
    EXPECT_EQ(entry.specifier, kWeather);
    std::vector<std::string> keys;
    for (const auto& parameter : entry.missing)
        keys.push_back(parameter.key);
    EXPECT_THAT(keys, ElementsAre("city", "token", "count"));
    ASSERT_EQ(state.package_settings.queued_required.size(), 1U);
    EXPECT_EQ(state.package_settings.queued_required.front().name, "geo");
    // The two entries are weather and the geo it requires.
    EXPECT_EQ(script_packages::package_lock_load(home_.path(), "ice")->packages.size(), 2U)
        << "the lock is written before the dialogs";

    const auto view = package_settings::required_settings_view(state, entry);
    EXPECT_THAT(element::texts(view), Contains("Configure weather v1.0.0"));
    EXPECT_THAT(element::texts(view), Contains("city *"));

    const auto save = [&] { return drive(state, PackageSettings{SaveRequiredSettings{}}); };
    (void)save();
    // All three fields are still blank here, yet the error names just the first one in declaration
    // order.
    EXPECT_EQ(state.package_settings.shown_required->error, "'city' is required.")
        << "a default is a placeholder, not a value";
    (void)type(state, "city", " south ");
    EXPECT_FALSE(state.package_settings.shown_required->error) << "an edit clears the error";
    (void)type(state, "token", "   ");
    (void)save();
    // Three spaces count as blank, since the text is trimmed before the check.
    EXPECT_EQ(state.package_settings.shown_required->error, "'token' is required.");
    (void)type(state, "token", " s3cret ");
    (void)type(state, "count", "x");
    (void)save();
    EXPECT_EQ(state.package_settings.shown_required->error, "'count': must be a number.");
    // City and token were already valid by now, so this shows that all fields are checked before
    // the first one is written.
    EXPECT_TRUE(values().empty()) << "a refused save writes nothing";

    (void)type(state, "count", "3");
    (void)type(state, "other", "ignored");
    // No reload is requested yet because geo's dialog is still to come. The edit of "other", which
    // weather does not declare, leaves no trace in the values compared below.
    EXPECT_THAT(save(), IsEmpty());
    ASSERT_TRUE(state.package_settings.shown_required);
    EXPECT_EQ(state.package_settings.shown_required->name, "geo");
    EXPECT_EQ(secret("token"), "s3cret");
    // " south " is stored trimmed and "3" becomes the number 3. The token is missing from this map
    // because it went to the credential store instead.
    EXPECT_EQ(values(), (script_packages::PackageParamValues{
                            {std::string(kWeather),
                             {{"city", json::Value("south")}, {"count", json::Value(3)}}}}));

    // Skipping geo closes the last dialog, which releases both the install's status text and the
    // reload that was held back.
    const auto requests = drive(state, PackageSettings{SkipRequiredSettings{}});
    EXPECT_FALSE(state.package_settings.shown_required);
    EXPECT_EQ(state.status.text, "Installed and enabled weather + geo (dependencies).");
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<request::ReloadSessions>(requests[0]));
    EXPECT_TRUE(state.packages.index.requirements().enabled_flags.at(std::string(kWeather)));
    EXPECT_EQ(values().size(), 1U) << "a cancelled dialog writes nothing";
}

TEST_F(RequiredSettingsTest, AStoreFailureFallsBackAndSaysSoAndAFileFailureKeepsTheDialog) {
    // Broken before the install so that saving the token has to take the fallback file.
    store_->break_operation(FakeCredentialStore::Operation::Set);
    State state = installed(false);
    ASSERT_TRUE(state.package_settings.shown_required);
    (void)type(state, "city", "south");
    (void)type(state, "token", "s3cret");
    (void)type(state, "count", "3");

    // The values file is a folder: the secret lands, the values fail, the dialog stays.
    const std::filesystem::path file = home_.path() / "ice" / "tarvex.params.json";
    // A folder at the path of the values file makes reading it fail, which is an easy way to
    // provoke a file error.
    std::filesystem::create_directories(file);
    (void)drive(state, PackageSettings{SaveRequiredSettings{}});
    ASSERT_TRUE(state.package_settings.shown_required);
    EXPECT_THAT(state.package_settings.shown_required->error.value_or(""),
                ::testing::StartsWith("Failed to save 'city': Failed to read "));
    // Removing the empty folder is the whole repair. The next save succeeds without typing again,
    // so the failed one kept the values.
    std::filesystem::remove(file);

    (void)drive(state, PackageSettings{SaveRequiredSettings{}});
    ASSERT_TRUE(state.package_settings.shown_required);
    EXPECT_EQ(state.package_settings.shown_required->name, "geo");
    (void)drive(state, PackageSettings{
                           ParamValueEdited{"zone", param_edit::Set{std::string("eu")}, false}});
    EXPECT_EQ(state.package_settings.shown_required->values.at("zone"), ParamValue{std::string()})
        << "the settings page's edits do not reach the dialog";
    (void)type(state, "zone", "eu");
    // Unlike in the first test, closing the last dialog requests no reload, because the package
    // was installed switched off.
    EXPECT_THAT(drive(state, PackageSettings{SaveRequiredSettings{}}), IsEmpty());
    EXPECT_FALSE(state.package_settings.shown_required);
    // The keychain notice comes from weather's save, as geo has no secret. It has to survive geo's
    // dialog to show up in this final text.
    EXPECT_EQ(
        state.status.text,
        "Installed weather + geo (dependencies) \u2014 review it, then enable it to run. Saved "
        "to a scrambled file on this device: the OS keychain is "
        "unavailable.");
    EXPECT_FALSE(secret("token"));
    EXPECT_EQ(script_packages::package_secrets_fallback_load(home_.path() / "ice").size(), 1U);
    EXPECT_EQ(values().at("tarvex://bo/geo").at("zone"), json::Value("eu"));
}

TEST_F(RequiredSettingsTest, ReloadsReadTheLocalPackagesAndTheLockAndFillTheIndex) {
    registry_.publish("ann", "app",
                      {.version = "1.0.0",
                       .dependencies = {{"bo", "geo", "^2", "2.0.0"}},
                       .required_packages = {"tarvex://bo/geo@^2"}});
    const std::filesystem::path tools = home_.path() / "ice" / "packages" / "tools";
    std::filesystem::create_directories(tools);
    std::ofstream(tools / "tarvex.package.json")
        << R"({"version": "1.0.0", "dependencies": ["tarvex://bo/lib"]})";
    // The manifest is a lone brace and cannot be parsed. The folder must still be listed as a
    // local package.
    std::filesystem::create_directories(home_.path() / "ice" / "packages" / "broken");
    std::ofstream(home_.path() / "ice" / "packages" / "broken" / "tarvex.package.json") << "{";
    // All three entries are off, so whether one is needed depends on who requires it and not on
    // its own flag.
    ASSERT_TRUE(script_packages::package_lock_save(
        home_.path(), "ice",
        {{.specifier = "tarvex://ann/app", .enabled = false},
         {.specifier = "tarvex://bo/geo", .enabled = false, .installed_as_requirement = true},
         {.specifier = "tarvex://bo/lib", .enabled = false, .installed_as_requirement = true}}));

    State state = open_window();
    (void)drive(state, Loading{ReloadLocalPackages{}});
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    EXPECT_THAT(state.packages.index.local(), ElementsAre("broken", "tools"));
    ASSERT_EQ(state.packages.index.installed().size(), 3U);
    // A reference, not a copy, so the check after the flag change below sees the updated index.
    const auto& index = state.packages.index.requirements();
    EXPECT_TRUE(package_index::package_is_needed(index, "local:broken"));
    EXPECT_TRUE(package_index::package_is_needed(index, "tarvex://bo/lib")) << "tools needs it";
    EXPECT_FALSE(package_index::package_is_needed(index, "tarvex://bo/geo")) << "app is off";
    // Dependents are listed whether they are on or off: app appears here although it is off and
    // therefore does not make geo needed.
    EXPECT_THAT(package_index::package_dependents(index, "tarvex://bo/geo"),
                ElementsAre("tarvex://ann/app"))
        << "the registry's answer fills the installed package's list";

    // Flipping app's flag alone turns geo from not needed to needed, without another reload.
    state.packages.index.set_enabled_flag("tarvex://ann/app", true);
    EXPECT_TRUE(package_index::package_is_needed(index, "tarvex://bo/geo"));
}

TEST(RequiredSettingsEntries, StoredValuesAreNotAskedForAgain) {
    tarvex_testing::TempDir home;
    ASSERT_TRUE(script_packages::package_params_save(
        home.path() / "ice", {{"tarvex://a/p", {{"city", json::Value("x")}}}}));
    // City has a stored value and token a stored secret, which leaves pin and on to ask for.
    const package_settings::InstalledSettings package{
        "tarvex://a/p",
        "p",
        "1.0.0",
        {{.key = "city", .required = true},
         {.key = "token", .secret = true, .required = true},
         {.key = "pin",
          .secret = true,
          .required = true,
          .type = script_packages::ParamType::Number},
         {.key = "on", .required = true, .type = script_packages::ParamType::Bool}}};
    // Stands in for the secret lookup and reports token as the one stored secret.
    const auto has = [](std::string_view, std::string_view key) { return key == "token"; };
    auto entry =
        package_settings::required_settings_entry_for(home.path(), "ice", has, package, true);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->missing.size(), 2U);
    EXPECT_EQ(entry->missing[0].key, "pin") << "a secret number is kept with the values";
    // A switch starts at false rather than at empty text, so it can be saved without being
    // touched.
    EXPECT_EQ(entry->values.at("on"), ParamValue{false});
    auto writes = package_settings::required_settings_writes(*entry);
    ASSERT_FALSE(writes) << "an empty number is missing";
    entry->values.at("pin") = ParamValue{std::string("7")};
    writes = package_settings::required_settings_writes(*entry);
    ASSERT_TRUE(writes);
    ASSERT_EQ(writes->size(), 2U);
    EXPECT_TRUE(std::holds_alternative<script_packages::param_write::Value>((*writes)[0].second));
    EXPECT_EQ(std::get<script_packages::param_write::Value>((*writes)[1].second).value,
              json::Value(false))
        << "false is a value";

    // With city in the values file nothing is missing, and no entry means no dialog.
    const auto all = [](std::string_view, std::string_view) { return true; };
    EXPECT_FALSE(package_settings::required_settings_entry_for(
        home.path(), "ice", all,
        {"tarvex://a/p", "p", "1.0.0", {{.key = "city", .required = true}}}, true));
}

} // namespace
} // namespace tarvex_ui::windows::automations
