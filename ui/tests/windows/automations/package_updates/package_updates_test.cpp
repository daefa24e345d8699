/*
 * Drives the automations window's state against a test registry and checks what becomes of updates
 * that ask for more than the user consented to, and of a signed-in author's own installs. A test
 * publishes versions, writes the lock, loads the window and sends it messages through drive, which
 * returns the requests they caused. Results are then compared in up to three places: the window's
 * state, the texts it draws and the lock on disk. Registry and lock have to be set up before the
 * window loads them, except where a test changes one later on purpose.
 */
#include "build/build_info.hpp"
#include "element/inspect.hpp"
#include "reconcile/reconciler.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/package_page/view.hpp"
#include "windows/automations/package_updates/account_fixture.hpp"
#include "windows/automations/package_updates/tasks.hpp"
#include "windows/automations/package_updates/view.hpp"
#include "windows/automations/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace tarvex_ui::windows::automations::updates_tests {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
namespace cloud_account = tarvex_cloud::account::client;
using package_updates::AccountInstallOutcome;
using script_packages::LockedPackage;
using script_packages::PackagePermissions;
using tarvex_testing::services::RegistryDependency;
using tarvex_testing::services::RegistryVersion;
using ::testing::Contains;
using testing::drive;
using ::testing::HasSubstr;
using ::testing::Not;

PackagePermissions hosts(std::vector<std::string> net) { return {.net = std::move(net)}; }

// Starts with a comma so that it can be appended to other manifest fields, as the "future" case
// below does. Hosts x and y give ,"permissions":{"net":["x","y"]} and no hosts give an empty list.
// Names are put in without JSON escaping, so they must not hold quotes or backslashes.
std::string net_json(const std::vector<std::string>& net) {
    std::string list;
    for (const std::string& host : net)
        list += (list.empty() ? "" : ",") + fmt::format("\"{}\"", host);
    // In the format string doubled braces print as single ones; the lone pair between the brackets
    // takes the list.
    return fmt::format(R"(,"permissions":{{"net":[{}]}})", list);
}

RegistryVersion asking(std::string version, const std::vector<std::string>& net) {
    return {.version = std::move(version), .manifest_extra = net_json(net)};
}

bool reloads(const std::vector<Request>& requests) {
    return std::ranges::any_of(requests, [](const Request& request) {
        return std::holds_alternative<request::ReloadSessions>(request);
    });
}

// Steps shared by the update tests. The lock is read from disk on each call, so a test can hold it
// against the window's own copy in the package index and see whether both changed together.
class UpdatesTest : public testing::PackageWindowTest {
protected:
    void lock(std::vector<LockedPackage> entries) {
        testing::write_lock(home_.path(), std::move(entries));
    }
    std::vector<LockedPackage> locked() const { return testing::read_lock(home_.path()); }
    // app runs 1.0.0 within its consent; 1.1.0 asks for another host.
    void install_app_with_a_blocked_update() {
        // 1.0.0 stays published beside the newer version, which lets a test pin the package back
        // to it.
        registry_.publish("ann", "app", asking("1.0.0", {"a.example"}));
        registry_.publish("ann", "app", asking("1.1.0", {"a.example", "b.example"}));
        lock({{.specifier = "tarvex://ann/app",
               .last_resolved_version = "1.0.0",
               .consented_permissions = hosts({"a.example"})}});
    }
    // Loads the installed packages first and opens the page second. The returned state is a
    // picture of that moment: a lock written afterwards is not seen until a further message makes
    // the window read it.
    State opened(const std::string& specifier) {
        State state = open_window();
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenInstalledPackage{specifier}});
        return state;
    }
    // Without a card the list is empty, so a Not(Contains(...)) check passes on it as well. Pair
    // such a check with one that proves the card is there.
    static std::vector<std::string> card_texts(const State& state, std::string_view specifier) {
        auto card = package_updates::held_back_card(state, specifier);
        return card ? element::texts(*card) : std::vector<std::string>{};
    }
};

// Each case has a package name of its own, because the registry keeps what earlier cases
// published. The lock is replaced and the window opened anew per case, so no entry or hold carries
// over.
TEST_F(UpdatesTest, ANewerVersionIsHeldBackOnlyWhenItAsksForMoreThanTheConsentOrANewerProgram) {
    const std::string newer_program = R"(,"min_tarvex_version":"99.0.0")";
    registry_.publish("bo", "helper", asking("1.0.0", {"c.example"}));
    struct Case {
        std::string name;
        std::vector<RegistryVersion> versions;
        std::optional<PackagePermissions> consent;
        bool trusted;
        // What the page then holds.
        std::optional<std::string> held_version;
        // Hosts asked for beyond the consent. This is compared only while something is held back.
        std::vector<std::string> added;
        // True when the hold comes from the required program version, which shows as a message
        // about the minimum version.
        bool for_program;
        PackagePermissions consent_after;
        // Newest first. A yanked version is still listed, a deleted one is not.
        std::vector<std::string> listed;
    };
    RegistryVersion with_helper = asking("1.1.0", {"a.example"});
    // The last two texts are the required range and the version it resolves to. The package itself
    // stays within its consent here, so the c.example that the case expects can come only from the
    // helper.
    with_helper.dependencies = {{"bo", "helper", "^1.0.0", "1.0.0"}};
    // The yanked and the deleted version both ask for b.example, which is not consented to. If
    // opening the page still chose either of them, it would be held back, so an empty hold shows
    // that it was passed over.
    RegistryVersion yanked = asking("1.1.0", {"a.example", "b.example"});
    yanked.yanked = true;
    RegistryVersion deleted = asking("1.1.0", {"a.example", "b.example"});
    deleted.deleted = true;
    // Trust lifts the consent check but not the program check: "unsandboxed" gets b.example
    // without a prompt, while "future" is held back although it is trusted and its host is already
    // consented to. Its list of added hosts is empty for that reason. In "leaner" opening the page
    // is enough to rewrite the consent, with no grant by the user.
    const std::vector<Case> cases = {
        {"same",
         {asking("1.0.0", {"a.example"}), asking("1.1.0", {"a.example"})},
         hosts({"a.example"}),
         false,
         std::nullopt,
         {},
         false,
         hosts({"a.example"}),
         {"1.1.0", "1.0.0"}},
        {"more",
         {asking("1.0.0", {"a.example"}), asking("1.1.0", {"a.example", "b.example"})},
         hosts({"a.example"}),
         false,
         "1.1.0",
         {"b.example"},
         false,
         hosts({"a.example"}),
         {"1.1.0", "1.0.0"}},
        // What a dependency asks counts as the package's own.
        {"needy",
         {asking("1.0.0", {"a.example"}), with_helper},
         hosts({"a.example"}),
         false,
         "1.1.0",
         {"c.example"},
         false,
         hosts({"a.example"}),
         {"1.1.0", "1.0.0"}},
        {"unconsented",
         {asking("1.1.0", {"a.example"})},
         std::nullopt,
         false,
         "1.1.0",
         {"a.example"},
         false,
         PackagePermissions{},
         {"1.1.0"}},
        {"yanked",
         {asking("1.0.0", {"a.example"}), yanked},
         hosts({"a.example"}),
         false,
         std::nullopt,
         {},
         false,
         hosts({"a.example"}),
         {"1.1.0", "1.0.0"}},
        {"deleted",
         {asking("1.0.0", {"a.example"}), deleted},
         hosts({"a.example"}),
         false,
         std::nullopt,
         {},
         false,
         hosts({"a.example"}),
         {"1.0.0"}},
        {"unsandboxed",
         {asking("1.1.0", {"a.example", "b.example"})},
         hosts({"a.example"}),
         true,
         std::nullopt,
         {},
         false,
         hosts({"a.example"}),
         {"1.1.0"}},
        {"future",
         {asking("1.0.0", {"a.example"}),
          {.version = "2.0.0", .manifest_extra = newer_program + net_json({"a.example"})}},
         hosts({"a.example"}),
         true,
         "2.0.0",
         {},
         true,
         hosts({"a.example"}),
         {"2.0.0", "1.0.0"}},
        // Asking for less narrows the consent to what is asked.
        {"leaner",
         {asking("1.0.0", {"a.example", "b.example"}), asking("1.1.0", {"a.example"})},
         hosts({"a.example", "b.example"}),
         false,
         std::nullopt,
         {},
         false,
         hosts({"a.example"}),
         {"1.1.0", "1.0.0"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (const RegistryVersion& version : test.versions)
            registry_.publish("ann", test.name, version);
        const std::string specifier = "tarvex://ann/" + test.name;
        // The lock names 1.0.0 as the version that runs in all cases, even in "unconsented", where
        // just 1.1.0 is published. The current version of a hold is therefore expected from the
        // lock and not from the registry's list.
        lock({{.specifier = specifier,
               .last_resolved_version = "1.0.0",
               .trusted = test.trusted,
               .consented_permissions = test.consent}});
        State state = opened(specifier);
        ASSERT_TRUE(state.updates.info);
        EXPECT_FALSE(state.updates.loading);
        EXPECT_EQ(state.updates.info->versions, test.listed);
        const auto& held = state.updates.held_back;
        EXPECT_EQ(held.has_value(), test.held_version.has_value());
        if (held) {
            EXPECT_EQ(held->held_version, *test.held_version);
            EXPECT_EQ(held->added.net, test.added);
            EXPECT_EQ(held->min_version_message.has_value(), test.for_program);
            EXPECT_EQ(held->current_version, "1.0.0");
        }
        // Guards the index access below, as an unreadable lock comes back as an empty list.
        ASSERT_EQ(locked().size(), 1U);
        // A missing consent counts as an empty one, which is what "unconsented" expects: holding a
        // version back must not record the hosts it asked for.
        EXPECT_EQ(locked()[0].consented_permissions.value_or(PackagePermissions{}),
                  test.consent_after);
        EXPECT_EQ(state.packages.index.installed()[0].consented_permissions.value_or(
                      PackagePermissions{}),
                  test.consent_after)
            << "the window's copy follows the lock";
    }
}

// Three packages bring out three wordings. "more" has a version that runs and is told what it
// needs to update, "fresh" has none yet and is told what it needs to load, and "future" is short
// of a newer program instead of a permission.
TEST_F(UpdatesTest, TheCardSaysWhatTheHeldVersionAddsOrWhichProgramItNeeds) {
    registry_.publish("ann", "more", asking("1.1.0", {"a.example", "b.example"}));
    registry_.publish("ann", "fresh", asking("1.1.0", {"a.example"}));
    registry_.publish("ann", "future",
                      {.version = "2.0.0", .manifest_extra = R"(,"min_tarvex_version":"99.0.0")"});
    lock({{.specifier = "tarvex://ann/more",
           .last_resolved_version = "1.0.0",
           .consented_permissions = hosts({"a.example"})},
          {.specifier = "tarvex://ann/fresh"},
          {.specifier = "tarvex://ann/future"}});
    {
        const State state = opened("tarvex://ann/more");
        const auto texts = card_texts(state, "tarvex://ann/more");
        EXPECT_THAT(texts, Contains("Update blocked \u2014 more needs more permissions"));
        EXPECT_THAT(texts, Contains("You're running v1.0.0 (it fits your grant). v1.1.0 is held "
                                    "back \u2014 to update, it additionally needs to:"));
        EXPECT_THAT(texts, Contains("b.example"));
        EXPECT_THAT(texts, Not(Contains("a.example"))) << "only what is added";
        // The hold in the state belongs to the opened package. "fresh" has no consent either, but
        // its card is not drawn until its own page is opened.
        EXPECT_FALSE(package_updates::held_back_card(state, "tarvex://ann/fresh"));
        const auto page =
            element::texts(package_page::package_detail_view(state, "tarvex://ann/more"));
        EXPECT_THAT(page, Contains("LATEST (BLOCKED)"));
        EXPECT_THAT(page, Contains("v1.1.0"));
        EXPECT_THAT(page, Contains("v1.0.0")) << "beside the version that runs";
        // Opened as another package's requirement, its own update is not offered.
        State under = opened("tarvex://ann/more");
        // The selection is swapped by hand instead of by navigating, so the hold found on opening
        // is still in the state. What is tested is that the page leaves it out when drawn below
        // another package.
        under.selection = selection::PackageDependency{"tarvex://ann/fresh", "tarvex://ann/more"};
        const auto hosted =
            element::texts(package_page::package_detail_view(under, "tarvex://ann/more"));
        EXPECT_THAT(hosted, Not(Contains("LATEST (BLOCKED)")));
        EXPECT_THAT(hosted, Not(Contains("Update blocked \u2014 more needs more permissions")));
    }
    {
        const State state = opened("tarvex://ann/fresh");
        EXPECT_THAT(card_texts(state, "tarvex://ann/fresh"),
                    Contains("v1.1.0 is held back \u2014 to load it, it additionally needs to:"));
    }
    State state = opened("tarvex://ann/future");
    const auto texts = card_texts(state, "tarvex://ann/future");
    EXPECT_THAT(texts, Contains("Update held back \u2014 future needs a newer tarvex"));
    // The program's version comes from the build, so the expected text follows when that version
    // changes.
    EXPECT_THAT(texts, Contains(HasSubstr(
                           fmt::format("requires tarvex 99.0.0 or newer \u2014 this tarvex is {}",
                                       tarvex_records::build::version()))));
    EXPECT_THAT(texts, Not(Contains("Grant & update")));
    // Nothing to grant: the prompt stays and the lock is not touched.
    const auto before = locked();
    (void)drive(state, Updates{package_updates::GrantAndUpdate{}});
    // The grant applies to missing permissions alone. For a hold caused by the program version it
    // must neither clear the prompt nor write a consent that would look like an answer to it.
    EXPECT_TRUE(state.updates.held_back);
    EXPECT_EQ(locked(), before);
}

// The new version needs one more host itself and another through its dependency, so the test shows
// that a single grant covers both and that nothing else in the lock moves.
TEST_F(UpdatesTest, GrantAndUpdateRecordsTheMergedConsentInOneLockChangeAndReloadsTheSessions) {
    registry_.publish("bo", "helper", asking("1.0.0", {"c.example"}));
    registry_.publish("ann", "app", asking("1.0.0", {"a.example"}));
    RegistryVersion newer = asking("1.1.0", {"a.example", "b.example"});
    newer.dependencies = {{"bo", "helper", "^1.0.0", "1.0.0"}};
    registry_.publish("ann", "app", newer);
    const LockedPackage installed{.specifier = "tarvex://ann/app",
                                  .last_resolved_version = "1.0.0",
                                  .integrity = "sha256-x",
                                  .consented_permissions = hosts({"a.example"})};
    // The second entry is there to show that rewriting the lock keeps its neighbours: it is
    // disabled, a value that a careless rewrite would lose.
    lock({installed, {.specifier = "tarvex://bo/other", .enabled = false}});
    State state = opened("tarvex://ann/app");
    const auto view = package_updates::held_back_card(state, "tarvex://ann/app");
    ASSERT_TRUE(view);
    // The message is taken from the drawn button instead of being built here, so the test also
    // covers what the button is wired to.
    const auto grant = element::find_by_id(*view, "automations-held-back-grant").message();
    ASSERT_TRUE(grant);

    const auto requests = drive(state, *grant);
    EXPECT_TRUE(reloads(requests));
    EXPECT_EQ(state.status.text, "Updated permissions for app");
    EXPECT_FALSE(state.updates.held_back);
    // The union of three sources: a.example was consented to before, b.example is asked by version
    // 1.1.0 and c.example by the helper it depends on.
    const PackagePermissions granted = hosts({"a.example", "b.example", "c.example"});
    // Starting from the installed entry keeps its resolved version at 1.0.0 and its integrity as
    // they were. The grant writes the consent and asks for a session reload; it does not record
    // the new version itself.
    LockedPackage expected = installed;
    expected.consented_permissions = granted;
    EXPECT_EQ(locked(), (std::vector<LockedPackage>{
                            expected, {.specifier = "tarvex://bo/other", .enabled = false}}))
        << "only the consent changed";
    EXPECT_EQ(state.packages.index.installed()[0].consented_permissions, granted);

    // Opened again, nothing is held back any more.
    (void)drive(state, Navigate{OpenInstalledPackage{"tarvex://ann/app"}});
    EXPECT_FALSE(state.updates.held_back);
}

// A hold for consent makes no sense for a package without a sandbox, so removing the sandbox has
// to clear it. Putting the sandbox back must not bring the old prompt up again by itself.
TEST_F(UpdatesTest, RemovingTheSandboxLetsGoOfAnUpdateHeldForConsentAndRestoringItKeepsItGone) {
    install_app_with_a_blocked_update();
    State state = opened("tarvex://ann/app");
    ASSERT_TRUE(state.updates.held_back);
    // The hold is kept in two places, the open page's held_back and the index's set of blocked
    // packages. Both have to be cleared, or the sidebar and the page would disagree.
    ASSERT_TRUE(state.packages.index.consent_blocked().contains("tarvex://ann/app"));
    state.advanced_scripting = true;
    (void)drive(state, PackagePage{RequestRemoveSandbox{}});
    (void)drive(state, PackagePage{SetPackageSandboxRemoved{true}});
    ASSERT_TRUE(locked().front().trusted);

    // Draws the page anew from the current state on each call and looks for either sign of a hold,
    // the version label or the card's title. Checking what is drawn also covers a hold that is
    // still stored but no longer shown.
    const auto shows_the_hold = [&] {
        const auto page =
            element::texts(package_page::package_detail_view(state, "tarvex://ann/app"));
        return std::ranges::find(page, "LATEST (BLOCKED)") != page.end() ||
               std::ranges::find(page, "Update blocked \u2014 app needs more permissions") !=
                   page.end();
    };
    EXPECT_FALSE(shows_the_hold());
    EXPECT_FALSE(state.packages.index.consent_blocked().contains("tarvex://ann/app"))
        << "the sidebar's mark goes with it";
    const auto before = locked();
    // A grant message may still arrive after the hold is gone. It must cause neither a lock change
    // nor a reload.
    EXPECT_FALSE(reloads(drive(state, Updates{package_updates::GrantAndUpdate{}})));
    EXPECT_EQ(locked(), before) << "no consent is written for an unsandboxed package";

    (void)drive(state, PackagePage{SetPackageSandboxRemoved{false}});
    EXPECT_FALSE(locked().front().trusted);
    // The consent is still a.example and 1.1.0 still asks for b.example as well, yet the page
    // shows no hold after the sandbox is restored.
    EXPECT_FALSE(shows_the_hold());
}

// The whole window in real widgets: the card's own button is clicked. TARVEX_PICTURES_DIR, when
// set, receives a picture before and after.
TEST_F(UpdatesTest, InTheWindowTheBlockedCardsButtonGrantsTheUpdate) {
    install_app_with_a_blocked_update();
    State state = open_window();
    // The reconciler works in this widget and its callback writes to the list of sent messages, so
    // both are declared before it and outlive it.
    QWidget host;
    host.resize(1024, 768);
    std::vector<Message> sent;
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [&](element::AnyMessage message) {
        // A message can arrive from inside a widget's own event handler. It is only collected
        // here, so that the state does not change and nothing is redrawn until that handler has
        // returned.
        sent.push_back(std::any_cast<Message>(message));
    });
    host.show();
    std::vector<Request> requests;
    const auto frame = [&] {
        // Two rounds are needed because messages are applied after drawing. After a click the
        // first round still draws the old state and then applies the waiting grant; the second
        // draws the result. With one round the button would still be there.
        for (int round = 0; round < 2; ++round) {
            reconciler.reconcile(automations_window_view(state, {}).shared_node());
            // Handling one event can post others, such as layout requests, so the queue is worked
            // through several times before the widgets are looked at.
            for (int settle = 0; settle < 4; ++settle) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            // The list is swapped for an empty one before the loop, so a message that arrives
            // while another is being applied goes to the new list and can't invalidate the
            // iteration.
            for (Message& message : std::exchange(sent, {})) {
                auto made = drive(state, std::move(message));
                requests.insert(requests.end(), made.begin(), made.end());
            }
        }
    };
    const auto picture = [&](const char* name) {
        if (const char* folder = std::getenv("TARVEX_PICTURES_DIR")) {
            EXPECT_TRUE(host.grab().save(QString(folder) + "/" + name + ".png"));
        }
    };
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    (void)drive(state, Navigate{OpenInstalledPackage{"tarvex://ann/app"}});
    frame();
    QWidget* grant = reconciler.widget_by_id("automations-held-back-grant");
    ASSERT_NE(grant, nullptr);
    EXPECT_NE(reconciler.widget_by_id("automations-held-back-title"), nullptr);
    picture("update_blocked");

    // The click is delivered at once but leaves just a message in the list; the lock and the state
    // change in the frame that follows.
    QTest::mouseClick(grant, Qt::LeftButton);
    frame();
    EXPECT_TRUE(reloads(requests));
    EXPECT_EQ(locked()[0].consented_permissions, hosts({"a.example", "b.example"}));
    // Looked up again by id, because the reconcile inside the frame may have destroyed the widget
    // that the earlier pointer refers to.
    EXPECT_EQ(reconciler.widget_by_id("automations-held-back-grant"), nullptr);
    EXPECT_EQ(state.status.text, "Updated permissions for app");
    picture("update_granted");
}

TEST_F(UpdatesTest, AFailedGrantKeepsThePromptAndSaysWhy) {
    // The entry has no consent at all, so the single host a.example is enough to have the version
    // held back.
    registry_.publish("ann", "app", asking("1.1.0", {"a.example"}));
    lock({{.specifier = "tarvex://ann/app"}});
    State state = opened("tarvex://ann/app");
    ASSERT_TRUE(state.updates.held_back);
    // Empties the lock behind the window's back. The state still holds the prompt, so the grant
    // goes ahead and fails when it finds no entry to write to.
    lock({});
    EXPECT_FALSE(reloads(drive(state, Updates{package_updates::GrantAndUpdate{}})));
    EXPECT_EQ(state.packages.page_notice,
              "Failed to record consent: package tarvex://ann/app is not installed");
    // The prompt has to stay after the failure, so that the user can try again or dismiss it, as
    // is done below.
    EXPECT_TRUE(state.updates.held_back);
    EXPECT_TRUE(locked().empty()) << "nothing was written";
    (void)drive(state, Updates{package_updates::DismissHeldBackUpdate{}});
    EXPECT_FALSE(state.updates.held_back);
}

// The page, its settings and the review of updates take one load: one resolve, one version
// list, one detail.
TEST_F(UpdatesTest, AnOpeningResolvesOnceForThePageAndTheReviewAndAFailureKeepsTheCard) {
    install_app_with_a_blocked_update();
    State state = open_window();
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    // Counts all requests the server has seen since it started, by a part of their target. A
    // single count says nothing about one step, so tests take the difference of two.
    const auto count = [&](std::string_view part) {
        return std::ranges::count_if(server_.requests(), [&](const auto& request) {
            return request.target.find(part) != std::string::npos;
        });
    };
    // Loading the installed packages already asks the registry about them. Those requests are
    // counted here and taken off below, which leaves the ones made by opening the page.
    const auto resolves = count("/packages/resolve");
    const auto lists = count("/versions");
    (void)drive(state, Navigate{OpenInstalledPackage{"tarvex://ann/app"}});
    EXPECT_EQ(count("/packages/resolve") - resolves, 1);
    EXPECT_EQ(count("/versions") - lists, 1);
    ASSERT_TRUE(state.updates.held_back);
    ASSERT_TRUE(state.package_page.info);
    EXPECT_EQ(state.updates.info->resolved.version, state.package_page.info->resolved.version);

    // A late failure of this opening keeps what the page showed; one of another page is dropped.
    const std::uint64_t current = state.package_page.generation;
    // Two answers are sent by hand with this failure. They differ only in their generation:
    // current - 1 belongs to an earlier opening and is ignored although the package is the same,
    // while current belongs to this one and sets the page's status.
    const tarvex_cloud::cloud_api::CloudError late_failure{
        tarvex_cloud::cloud_api::CloudError::Network{"gone"}};
    (void)drive(state, PackagePage{PackagePageLoaded{current - 1, "tarvex://ann/app",
                                                     std::unexpected(late_failure)}});
    EXPECT_FALSE(state.package_page.status);
    (void)drive(state, PackagePage{PackagePageLoaded{current, "tarvex://ann/app",
                                                     std::unexpected(late_failure)}});
    EXPECT_TRUE(state.package_page.status);
    EXPECT_FALSE(state.packages.page_notice) << "said once, on the page's own line";
    EXPECT_FALSE(state.updates.loading);
    // The failed answer carries no new finding about the update, so it ends the loading but does
    // not count as proof that nothing is held back.
    EXPECT_TRUE(state.updates.held_back) << "a failure keeps the card";
}

TEST_F(UpdatesTest, AReloadChecksEachPackageOnceAndMarksThoseAskingForMore) {
    // The helper asks for no hosts, so the mark on "app" can only come from its own b.example.
    registry_.publish("bo", "helper", asking("1.2.0", {}));
    RegistryVersion app = asking("1.0.0", {"a.example", "b.example"});
    app.dependencies = {{"bo", "helper", "^1.0", "1.2.0"}};
    registry_.publish("ann", "app", app);
    registry_.publish("ann", "fits", asking("1.0.0", {"a.example"}));
    // The first two entries can be checked with the registry. The other two must be passed over
    // without stopping the reload or being marked.
    lock({{.specifier = "tarvex://ann/app", .consented_permissions = hosts({"a.example"})},
          {.specifier = "tarvex://ann/fits", .consented_permissions = hosts({"a.example"})},
          {.specifier = "tarvex://local/mine"},
          {.specifier = "not a reference"}});
    State state = open_window();
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    const auto& updates = state.updates;
    EXPECT_EQ(state.packages.index.consent_blocked(), (package_index::KeySet{"tarvex://ann/app"}));
    EXPECT_EQ(updates.checked, (package_index::KeySet{"tarvex://ann/app", "tarvex://ann/fits"}))
        << "local installs and texts that are no reference are not asked about";
    // The helper has no lock entry of its own. Its version is known from resolving "app", whose
    // requirement keeps the range ^1.0 while the version found is 1.2.0.
    EXPECT_EQ(updates.resolved_versions.at("tarvex://bo/helper"), "1.2.0");
    EXPECT_EQ(state.packages.index.requirements().requirements.at("tarvex://ann/app"),
              (std::vector<package_index::PackageRequirement>{{"tarvex://bo/helper", "^1.0"}}));

    // Granted elsewhere: the mark goes once the consent covers what is asked.
    (void)state.packages.index.edit_installed("tarvex://ann/app", [](LockedPackage& entry) {
        entry.consented_permissions = hosts({"a.example", "b.example"});
    });
    // A check result made by hand, without the registry. It asks for b.example, which the consent
    // just edited into the index covers, so taking it in has to remove the mark. The lock on disk
    // still has the old consent and plays no part.
    package_updates::CheckedUpdate checked;
    checked.resolved.version = "1.0.0";
    checked.permissions = hosts({"b.example"});
    (void)drive(state,
                Updates{package_updates::UpdateChecked{"tarvex://ann/app", std::move(checked)}});
    EXPECT_TRUE(state.packages.index.consent_blocked().empty());
}

TEST_F(UpdatesTest, PinningAVersionWritesTheModeAndShowsThatVersion) {
    install_app_with_a_blocked_update();
    State state = opened("tarvex://ann/app");
    ASSERT_TRUE(state.updates.held_back);
    auto mode = package_updates::update_mode_block(state, "tarvex://ann/app");
    ASSERT_TRUE(mode);
    // Choosing an entry returns the message the control would send, and nothing changes until it
    // is driven below.
    const auto pin = element::find_by_id(*mode, "automations-update-mode-pin").select("1.0.0");
    ASSERT_TRUE(pin);

    EXPECT_TRUE(reloads(drive(state, *pin)));
    EXPECT_EQ(locked()[0].mode,
              script_packages::UpdateMode{script_packages::PinnedVersion{"1.0.0"}});
    EXPECT_EQ(state.packages.index.installed()[0].mode, locked()[0].mode);
    // Changing the mode makes the open page resolve again. Pinned, it gets 1.0.0, which asks for
    // a.example alone and fits the consent, so the hold goes without any grant.
    EXPECT_EQ(state.updates.info->resolved.version, "1.0.0") << "the pinned version is shown";
    EXPECT_FALSE(state.updates.held_back);

    // The block is drawn again because the earlier one was made from the state before the pin.
    mode = package_updates::update_mode_block(state, "tarvex://ann/app");
    const auto automatic = element::find_by_id(*mode, "automations-update-mode-auto").select();
    ASSERT_TRUE(automatic);
    (void)drive(state, *automatic);
    EXPECT_EQ(locked()[0].mode, script_packages::UpdateMode{script_packages::AutoUpdate{}});
    // The consent was not widened while the package was pinned, so 1.1.0 meets the same a.example
    // as before and is blocked once more.
    EXPECT_TRUE(state.updates.held_back) << "following the latest again, it is held back again";
}

// Signed in as "ann", whose own packages' installs follow the registry.
class AccountInstallsTest : public testing::SignedInWindowTest {
protected:
    void lock(std::vector<LockedPackage> entries) {
        testing::write_lock(home_.path(), std::move(entries));
    }
    std::vector<LockedPackage> locked() const { return testing::read_lock(home_.path()); }
    package_updates::PackageApiClient api() const {
        return package_updates::PackageApiClient{*cloud_.client};
    }
    // Makes an empty folder where a local package would lie. No manifest is written, yet for
    // settling a single install the folder alone is enough to keep the entry.
    void make_folder(std::string_view name) {
        std::filesystem::create_directories(home_.path() / "ice" / "packages" / name);
    }
};

// When a local package is deleted, its lock entry may still stand for a published one. The
// registry decides whether the entry stays, but an entry that is disabled or whose folder is back
// is left as it was.
TEST_F(AccountInstallsTest, AnInstallOfADeletedLocalPackageIsSettledByTheRegistry) {
    registry_.publish("ann", "kept", {.version = "1.0.0"});
    struct Case {
        std::string name;
        bool enabled;
        bool folder_back;
        AccountInstallOutcome outcome;
        // The entry after: none when removed.
        std::optional<LockedPackage> after;
    };
    const auto entry = [](std::string name, bool enabled, bool trusted) {
        return LockedPackage{
            .specifier = "tarvex://ann/" + name, .trusted = trusted, .enabled = enabled};
    };
    // "kept" is published and "gone" is not. Enabled, "kept" is restored with its trust taken
    // away; disabled, it keeps even its trust. "gone" loses its entry unless its folder exists
    // again.
    const std::vector<Case> cases = {
        // The trust was the local copy's; the cloud version comes back sandboxed.
        {"kept", true, false, AccountInstallOutcome::Restored, entry("kept", true, false)},
        {"kept", false, false, AccountInstallOutcome::Unchanged, entry("kept", false, true)},
        {"gone", true, false, AccountInstallOutcome::Removed, std::nullopt},
        {"gone", true, true, AccountInstallOutcome::Unchanged, entry("gone", false, true)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name + (test.enabled ? " enabled" : " disabled"));
        // The cases share one home, and "gone" is tried both without and with a folder, so
        // leftovers of an earlier case have to go first.
        std::filesystem::remove_all(home_.path() / "ice" / "packages");
        if (test.folder_back) make_folder(test.name);
        const LockedPackage other{.specifier = "tarvex://bo/other"};
        lock({entry(test.name, test.enabled, true), other});
        EXPECT_EQ(package_updates::settle_deleted_package_install(
                      api(), home_.path(), "ice", "ann", test.name, "tarvex://ann/" + test.name),
                  test.outcome);
        std::vector<LockedPackage> expected;
        if (test.after) expected.push_back(*test.after);
        // The entry of the other author comes last in both lists, so the comparison also proves
        // that it is kept and that the order holds.
        expected.push_back(other);
        EXPECT_EQ(locked(), expected);
    }
}

// A failed request is no answer about the package. If it were taken for a missing one, being
// offline would delete installs.
TEST_F(AccountInstallsTest, AnUnreachableRegistryRemovesNothing) {
    lock({{.specifier = "tarvex://ann/gone", .enabled = false}});
    // Nothing is expected to listen at this local port, so the request fails to connect. The
    // handle has no credential either, and is separate from the fixture's signed-in one.
    const auto elsewhere = cloud_account::cloud_account_handle(
        "http://127.0.0.1:9", cloud_account::CredentialSlot{std::nullopt});
    EXPECT_EQ(package_updates::settle_deleted_package_install(
                  package_updates::PackageApiClient{*elsewhere.client}, home_.path(), "ice", "ann",
                  "gone", "tarvex://ann/gone"),
              AccountInstallOutcome::Unchanged);
    EXPECT_EQ(locked().size(), 1U);
}

TEST_F(AccountInstallsTest, AReloadPrunesOwnInstallsTheRegistryNoLongerHas) {
    registry_.publish("ann", "kept", {.version = "1.0.0"});
    // A local package "maps" stands for "Maps"; a folder that is no package keeps "tools".
    make_folder("maps");
    ASSERT_TRUE(script_packages::fs_write_path_string(home_.path() / "ice" / "packages" / "maps" /
                                                          "tarvex.package.json",
                                                      R"({"version":"1.0.0"})"));
    // Only the first entry is pruned: it is ann's, unpublished and has no local package. "Maps" is
    // saved by the local "maps" despite the different case, "kept" by the registry, and the last
    // one because it belongs to bo and not to the signed-in account.
    lock({{.specifier = "tarvex://ann/gone"},
          {.specifier = "tarvex://ann/Maps"},
          {.specifier = "tarvex://ann/kept"},
          {.specifier = "tarvex://bo/gone"}});
    // The local packages are loaded before the installed ones, so that "maps" is already known
    // when the reload decides what to prune.
    State state = open_window();
    (void)drive(state, Loading{ReloadLocalPackages{}});
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    std::vector<std::string> left;
    for (const LockedPackage& entry : locked())
        left.push_back(entry.specifier);
    EXPECT_EQ(left, (std::vector<std::string>{"tarvex://ann/Maps", "tarvex://ann/kept",
                                              "tarvex://bo/gone"}));
    // Three entries in the index match the three left on disk, so the pruned one does not linger
    // in the window.
    EXPECT_EQ(state.packages.index.installed().size(), 3U) << "the lock was read again";
}

} // namespace
} // namespace tarvex_ui::windows::automations::updates_tests
