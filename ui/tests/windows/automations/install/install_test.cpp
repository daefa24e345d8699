/*
 * Drives the install of a cloud package through the window's updates against a test registry, then
 * looks at the state, the rendered views and the lock file on disk. An install request first
 * yields a plan, held in state.install.consent. A confirmation turns that plan into a write, and a
 * successful write closes the dialog, sets the status text and asks for a session reload. A failed
 * write leaves the dialog open with an error. The last case goes past the window and checks how a
 * plan is merged into a lock that already holds packages.
 */
#include "element/inspect.hpp"
#include "script_packages/package_cache.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/install/tasks.hpp"
#include "windows/automations/install/update.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"
#include "windows/automations/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
using namespace std::chrono_literals;
using script_packages::LockedPackage;
using script_packages::PinnedVersion;
using ::testing::Contains;
using testing::drive;
using ::testing::HasSubstr;
using ::testing::Not;

// GoogleTest constructs a new fixture for each case, so the packages below are published anew
// every time and a case may publish more or silence the registry without touching its neighbours.
class InstallTest : public testing::PackageWindowTest {
protected:
    // The range ^1 that app asks for admits both versions of lib, and the cases expect the higher
    // one, 1.2.0. App asks for a host and a data folder but for no write access, so its consent
    // has both grants and refusals to show.
    InstallTest() {
        registry_.publish("bo", "lib", {.version = "1.0.0"});
        registry_.publish("bo", "lib", {.version = "1.2.0"});
        registry_.publish("ann", "app",
                          {.version = "1.0.0",
                           .manifest_extra = R"(,"permissions":{"net":["a.example"],)"
                                             R"("read":["$DATA/notes"]})",
                           .required_packages = {"tarvex://bo/lib@^1"}});
    }

    // Built from home_ and not from state.home, so it still names the original place after a case
    // has pointed the state elsewhere.
    std::filesystem::path lock_file() const { return home_.path() / "ice" / "tarvex.lock.json"; }
    // A load that fails gives an empty list, the same as a lock with no packages. Callers
    // therefore assert the size before they index into the result.
    std::vector<LockedPackage> lock() const {
        auto loaded = script_packages::package_lock_load(home_.path(), "ice");
        return loaded ? loaded->packages : std::vector<LockedPackage>{};
    }
};

// Goes the whole way once: plan, dialog, confirmation, lock. The lock must be absent until the
// confirmation, since opening the dialog is only a question.
TEST_F(InstallTest, TheConsentShowsThePlanAndOnlyItsConfirmationWritesTheLock) {
    State state = open_window();
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    // An assertion and not an expectation, because the lines below dereference the consent.
    ASSERT_TRUE(state.install.consent);
    EXPECT_TRUE(std::holds_alternative<DiscoverPage>(state.page));
    EXPECT_FALSE(std::filesystem::exists(lock_file()));

    const auto view = install::install_consent_view(state, *state.install.consent);
    const auto texts = element::texts(view);
    // The texts come from different parts of the dialog: "<data>/notes" is how the granted
    // "$DATA/notes" is displayed, "lib v1.2.0" is the resolved requirement, and "modify your
    // files" belongs to what app may not do, as its manifest names no write path.
    for (const char* shown :
         {"Install app v1.0.0", "Publisher: ann", "connect to", "a.example", "<data>/notes",
          "This also installs:", "lib v1.2.0", "modify your files"}) {
        EXPECT_THAT(texts, Contains(shown));
    }
    // Takes the message from the button itself instead of building one, so the case also proves
    // that the button is wired to the install.
    const auto confirm = element::find_by_id(view, "automations-install-enabled").message();
    ASSERT_TRUE(confirm);
    const auto requests = drive(state, *confirm);
    EXPECT_FALSE(state.install.consent);
    EXPECT_EQ(state.status.text, "Installed and enabled app + lib (dependencies).");
    // One reload covers both packages; it is not asked for once per package written.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<request::ReloadSessions>(requests[0]));

    const auto written = lock();
    ASSERT_EQ(written.size(), 2U);
    EXPECT_EQ(written[0].specifier, "tarvex://ann/app");
    EXPECT_TRUE(written[0].enabled);
    // The flag separates what the user asked for from what came along: false for app, true for
    // lib.
    EXPECT_FALSE(written[0].installed_as_requirement);
    ASSERT_TRUE(written[0].consented_permissions);
    EXPECT_EQ(written[0].consented_permissions->net, std::vector<std::string>{"a.example"});
    EXPECT_EQ(written[1].specifier, "tarvex://bo/lib");
    EXPECT_TRUE(written[1].installed_as_requirement);
    // The index in memory has to equal the lock on disk after an install, or the window would list
    // something other than what was saved.
    EXPECT_EQ(state.packages.index.installed(), written);
}

// A write that fails must leave the user where they were: same dialog, now with an error, and no
// lock.
TEST_F(InstallTest, AFailedWriteKeepsTheDialogAndTheLockAsTheyWere) {
    State state = open_window();
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    ASSERT_TRUE(state.install.consent);
    // The home turns out to be a file: the write fails, nothing is left behind.
    const std::filesystem::path blocked = home_.path() / "blocked";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the install tries to use the path as a directory.
    std::ofstream(blocked) << "x";
    // Redirected only after the plan was made, so that the write is the step that fails.
    state.home = blocked;
    (void)drive(state, Install{InstallWithConsent{false}});
    ASSERT_TRUE(state.install.consent);
    EXPECT_THAT(state.install.consent_error.value_or(""), HasSubstr("Failed to install: "));
    // The flag has to drop on failure too. While it is set the dialog ignores Cancel, and the
    // cancellation below could not close it.
    EXPECT_FALSE(state.install.writing);
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
    const auto view = install::install_consent_view(state, *state.install.consent);
    EXPECT_TRUE(element::find_by_id(view, "automations-install-error"));

    (void)drive(state, Install{CancelInstall{}});
    EXPECT_FALSE(state.install.consent);
}

// The write runs as a task: a Cancel pressed meanwhile would leave the package installed with
// no dialog to ask for its settings.
TEST_F(InstallTest, CancelWaitsForAWriteUnderWay) {
    State state = open_window();
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    ASSERT_TRUE(state.install.consent);
    // Calls the update function directly, which hands back the write as a task that has not run
    // yet. This holds the state between confirmation and result, where drive would have carried
    // the install through to its end.
    Update write = automations_window_update(state, Install{InstallWithConsent{true}});
    ASSERT_TRUE(state.install.writing);
    const auto view = install::install_consent_view(state, *state.install.consent);
    // A button without a message does nothing when pressed. The message sent next shows that the
    // update refuses a cancellation as well, so the rule does not rest on the view alone.
    EXPECT_FALSE(element::find_by_id(view, "automations-install-cancel").message());
    (void)drive(state, Install{CancelInstall{}});
    EXPECT_TRUE(state.install.consent) << "the dialog went while its install was written";

    std::vector<Message> answers;
    // Answers are gathered first and fed to the state after the task has finished, as the window
    // would receive them.
    write.task.run_now([&](Message next) { answers.push_back(std::move(next)); });
    for (Message& answer : answers)
        (void)drive(state, std::move(answer));
    EXPECT_EQ(lock().size(), 2U);
    EXPECT_FALSE(state.install.writing);
}

// The registry falls silent between the plan and the confirmation, so the failure strikes while
// the install fetches what it needs. The same dialog must then serve for a second try.
TEST_F(InstallTest, ARegistryThatStopsAnsweringFailsTheInstallBeforeAnythingIsWritten) {
    State state = open_window();
    // A registry that reads and never answers fails a request after a second, not a minute.
    auto impatient = tarvex_cloud::cloud_api::cloud_api_client_new(
        server_.url(""), tarvex_cloud::cloud_api::CredentialSlot{std::nullopt});
    // Set on a plain copy before it is shared as const, and put into the state before the install
    // begins, so both the plan and the install use the short timeout.
    impatient.http = tarvex_cloud::cloud_api::build_http_client({.stall_timeout = 1s});
    state.cloud.client = std::make_shared<const tarvex_cloud::cloud_api::CloudApiClient>(impatient);
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    ASSERT_TRUE(state.install.consent);

    // Has to come after the plan has loaded; any earlier and there would be no consent to confirm.
    registry_.stop_answering();
    auto requests = drive(state, Install{InstallWithConsent{true}});
    EXPECT_TRUE(requests.empty()) << "no session reloads for an install that did not happen";
    ASSERT_TRUE(state.install.consent);
    EXPECT_EQ(state.install.consent_error,
              "Couldn't install app: the package registry didn't answer. Nothing was installed "
              "\u2014 try again in a moment.");
    EXPECT_FALSE(state.status.text);
    EXPECT_FALSE(std::filesystem::exists(lock_file()));

    // Nothing is planned again here: the consent kept from the failed try is confirmed a second
    // time.
    registry_.stop_answering(false);
    requests = drive(state, Install{InstallWithConsent{true}});
    EXPECT_EQ(state.status.text, "Installed and enabled app + lib (dependencies).");
    ASSERT_EQ(requests.size(), 1U);
    // What the session will run is in the cache and the lock before it reloads.
    const auto written = lock();
    ASSERT_EQ(written.size(), 2U);
    const std::filesystem::path cache = script_packages::package_cache_dir(home_.path());
    // Each lock entry is paired with the version it should have resolved to, app at 1.0.0 and lib
    // at 1.2.0, and both go through the same checks.
    for (const auto& [entry, owner, name, version] :
         {std::tuple{written[0], "ann", "app", "1.0.0"}, {written[1], "bo", "lib", "1.2.0"}}) {
        SCOPED_TRACE(entry.specifier);
        EXPECT_EQ(entry.last_resolved_version, version);
        const auto cached = script_packages::read_cached_resolution(cache, owner, name, version);
        ASSERT_TRUE(cached);
        // The lock and the cached resolution must carry the same integrity value, as the lock
        // entry refers to exactly that resolution.
        EXPECT_EQ(entry.integrity, cached->integrity);
        // A resolution only lists its modules by content hash, so each one is also read back from
        // the cache under the key made from that hash.
        for (const auto& module : cached->modules)
            EXPECT_TRUE(script_packages::package_blob_read_verified(
                cache, script_packages::package_blob_key(module.content_hash).value_or("")));
    }
}

// An install can succeed and the package still fail to load when the session builds. The success
// toast is then replaced by the reason for the failure.
TEST_F(InstallTest, AnEnabledPackageTheSessionThenLeavesOutIsToldAsNotRunningAndWhy) {
    using tarvex_core::session::registry::PackageBuildReport;
    // Wraps a report in the message the window gets when a session has built its packages.
    const auto built = [](PackageBuildReport report) {
        return Session{
            PackagesBuilt{std::make_shared<const PackageBuildReport>(std::move(report))}};
    };
    State state = open_window();
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    (void)drive(state, Install{InstallWithConsent{true}});
    ASSERT_EQ(state.status.text, "Installed and enabled app + lib (dependencies).");

    (void)drive(state, built({.left_out = {{"tarvex://ann/app",
                                            "[package] app failed to load \u2014 Uncaught "
                                            "SyntaxError: Unexpected identifier 'oops' at "
                                            "tarvex://ann/app/index.js:2:6"}},
                              .running = {{"tarvex://bo/lib", "1.2.0"}}}));
    // The reason is shown without its "[package] " tag, after a lead that names the package. Lib
    // is in the running list and is not mentioned.
    EXPECT_EQ(state.status.text,
              "app is installed but not running: app failed to load \u2014 Uncaught SyntaxError: "
              "Unexpected identifier 'oops' at tarvex://ann/app/index.js:2:6");
    const auto window = automations_window_view(state, {});
    const auto toast = element::find_by_id(window, "automations-toast");
    std::vector<std::string> shown;
    // The mark sits two levels below the toast, so the texts of each row's parts are collected
    // before the search.
    for (const auto& row : toast.children())
        for (const auto& part : row.children())
            shown.push_back(part.text());
    EXPECT_THAT(shown, Contains("\u2715")) << "a failure, not a tick";

    // Only the build after the install speaks up; a later one changes the page, not the toast.
    const auto serial = state.status.serial;
    (void)drive(state, built({.left_out = {{"tarvex://ann/app", "[package] app failed"}}}));
    // An unchanged serial shows that no new toast was raised, which comparing texts could miss if
    // the same words were set again.
    EXPECT_EQ(state.status.serial, serial);
    // An install the session then runs keeps its toast.
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    (void)drive(state, Install{InstallWithConsent{true}});
    (void)drive(state, built({.running = {{"tarvex://ann/app", "1.0.0"}}}));
    // Lib is already in the lock from the first install, so this time the text names app alone.
    EXPECT_EQ(state.status.text, "Installed and enabled app.");
}

// The registry has lib only at 1.0.0 and 1.2.0, so a package asking for ^5 cannot be resolved. The
// dialog still opens, to show the conflict.
TEST_F(InstallTest, ABlockedPlanOffersNoInstallAndAStalePlanIsDropped) {
    registry_.publish("ann", "needy",
                      {.version = "1.0.0", .required_packages = {"tarvex://bo/lib@^5"}});
    State state = open_window();
    (void)drive(state, Install{InstallCloudPackage{"ann", "needy"}});
    ASSERT_TRUE(state.install.consent);
    ASSERT_TRUE(std::holds_alternative<tarvex_cloud::packages::client::VersionConflict>(
        state.install.consent->outcome));
    const auto view = install::install_consent_view(state, *state.install.consent);
    EXPECT_FALSE(element::find_by_id(view, "automations-install-enabled").message());
    // Both ways to install are closed, enabled and disabled alike. The confirmation sent by hand
    // below must write nothing either.
    EXPECT_FALSE(element::find_by_id(view, "automations-install-disabled").message());
    (void)drive(state, Install{InstallWithConsent{true}});
    EXPECT_FALSE(std::filesystem::exists(lock_file()));

    // Each preview answer carries the number of the request it belongs to. One numbered current -
    // 1 answers an earlier request and must not replace the plan on screen.
    const std::uint64_t current = state.install.request;
    (void)drive(state, Install{InstallPreviewLoaded{current - 1,
                                                    InstallPreview{.specifier = "tarvex://x/old",
                                                                   .publisher = "x",
                                                                   .name = "old",
                                                                   .version = "1.0.0"}}});
    EXPECT_EQ(state.install.consent->name, "needy");

    (void)drive(state, Install{InstallCloudPackage{"ann", "missing"}});
    // A package that cannot be found has no plan to show, so the text goes to install.error and
    // not into a dialog.
    EXPECT_EQ(state.install.error, "Not found or no access");
}

// The index claims lib 1.1.0, a version that was never published. The plan goes ahead and says
// what it could not take into account.
TEST_F(InstallTest, AnInstalledPackageTheRegistryCannotAnswerForIsNotedInTheConsent) {
    State state = open_window();
    // lib is installed at a version the registry no longer serves.
    state.packages.index.replace_installed(
        {{.specifier = "tarvex://bo/lib", .last_resolved_version = "1.1.0"}});
    (void)drive(state, Install{InstallCloudPackage{"ann", "app"}});
    ASSERT_TRUE(state.install.consent);
    const auto texts = element::texts(install::install_consent_view(state, *state.install.consent));
    EXPECT_THAT(texts, Contains("Note:"));
    EXPECT_THAT(texts, Contains("lib is installed but could not be looked up in the registry, so "
                                "what it requires is not counted in this plan"));
    // Although 1.2.0 would satisfy ^1, the installed lib is left as it is.
    EXPECT_THAT(texts, Not(Contains("lib v1.2.0"))) << "an installed package is not planned anew";
}

// Merges one plan into a lock holding four entries, each standing for a different rule: the
// package asked for, a pinned requirement, an automatically updated one, and one that already
// fits.
TEST(InstallLock, EachRequiredPackageIsWrittenByWhatTheLockHeld) {
    using tarvex_cloud::packages::client::PlannedPackage;
    const script_packages::PackagePermissions granted{.net = {"b.example"}};
    script_packages::SharedPackageLock lock{
        .packages = {{.specifier = "tarvex://ann/app",
                      .mode = PinnedVersion{"0.9.0"},
                      .last_resolved_version = "0.9.0",
                      .trusted = true,
                      .enabled = false},
                     {.specifier = "tarvex://bo/pinned", .mode = PinnedVersion{"1.0.0"}},
                     {.specifier = "tarvex://bo/auto", .enabled = false},
                     {.specifier = "tarvex://bo/listed", .enabled = false}}};
    const InstallPreview preview{
        .specifier = "tarvex://ann/app",
        .publisher = "ann",
        .name = "app",
        .version = "1.0.0",
        .permissions = {.net = {"a.example", "b.example"}},
        .also_installs = {
            {.specifier = "tarvex://bo/pinned",
             .name = "pinned",
             .version = "2.0.0",
             .permissions = granted,
             .upgrade = true},
            {.specifier = "tarvex://bo/auto", .name = "auto", .version = "3.0.0", .upgrade = true},
            {.specifier = "tarvex://bo/listed",
             .name = "listed",
             .version = "1.0.0",
             .already_installed = true},
            {.specifier = "tarvex://bo/fresh",
             .name = "fresh",
             .version = "1.0.0",
             .permissions = granted}}};
    install::apply_install(lock, preview, true);
    // Four entries were held and only "fresh" is new, so one is appended and the others are
    // changed in place, keeping their positions.
    ASSERT_EQ(lock.packages.size(), 5U);
    const LockedPackage& app = lock.packages[0];
    // Asking for app again lifts its pin to 0.9.0 and enables it.
    EXPECT_EQ(app.mode, script_packages::UpdateMode(script_packages::AutoUpdate{}));
    EXPECT_TRUE(app.enabled && app.trusted);
    // The merge does not move the resolved version: the plan says 1.0.0, yet the entry keeps
    // 0.9.0.
    EXPECT_EQ(app.last_resolved_version, "0.9.0");
    EXPECT_EQ(app.consented_permissions, preview.permissions);
    // A pinned requirement stays pinned, with the pin moved from 1.0.0 to the planned 2.0.0.
    EXPECT_EQ(lock.packages[1].mode, script_packages::UpdateMode(PinnedVersion{"2.0.0"}));
    // Being needed by app does not turn a package that was already there into a mere requirement.
    EXPECT_FALSE(lock.packages[1].installed_as_requirement);
    EXPECT_EQ(lock.packages[1].consented_permissions, granted);
    EXPECT_EQ(lock.packages[2].mode, script_packages::UpdateMode(script_packages::AutoUpdate{}));
    // An entry that is upgraded for app is also switched on, though it was off before.
    EXPECT_TRUE(lock.packages[2].enabled);
    EXPECT_FALSE(lock.packages[3].enabled) << "an installed one that already fits is untouched";
    EXPECT_EQ(lock.packages[4].specifier, "tarvex://bo/fresh");
    EXPECT_TRUE(lock.packages[4].installed_as_requirement);
}

} // namespace
} // namespace tarvex_ui::windows::automations
