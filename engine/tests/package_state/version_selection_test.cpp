/*
 * Checks which version of a package is chosen when the user's consent, the lock, the running
 * program's version and the registry's answers all have a say. A table of cases runs
 * select_package_version, each with its own registry and home, and compares the version or error
 * it gives. Two further tests count requests: answers gathered during a selection must serve the
 * package set and the load that follow on the same provider, and a pinned version must skip the
 * questions about latest and the version list. No module bodies are downloaded while selecting.
 */
#include "fake_registry.hpp"
#include "run_task.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace tarvex_engine::package_state {
namespace {

using namespace ::testing;
using namespace package_state::testing;
using tarvex_records::script_packages::PackagePermissions;
using tarvex_records::script_packages::PinnedVersion;
using Selection = std::expected<std::string, VersionSelectionError>;
using Error = VersionSelectionError;

// Starts with a comma because it is added to a manifest after other JSON members.
constexpr const char* kNetA = R"(,"permissions":{"net":["a.example"]})";
constexpr const char* kNetB = R"(,"permissions":{"net":["b.example"]})";

// One row of the table. Rows are filled by position, so a new field belongs at the end with a
// default, or the existing rows shift.
struct Case {
    std::string name;
    // Null publishes nothing, for rows that go offline or fail before the registry matters.
    std::function<void(FakeRegistry&)> publish;
    std::vector<LockedPackage> lock = {};
    PackagePermissions consent = {};
    Selection expected;
    // True points the provider at an address where nothing listens, so a version can come only
    // from the lock's last resolved one.
    bool offline = false;
    std::string specifier = "tarvex://ann/a";
};

// Errors compare by value, message included, so a change of wording in the provider shows up as a
// failed case.
Selection blocked(std::string message) {
    return std::unexpected(Error{Error::Blocked{std::move(message)}});
}
const Selection kNeedsMore = std::unexpected(Error{Error::NeedsMorePermissions{}});
const Selection kNone = std::unexpected(Error{Error::NoVersionFound{}});

void publish_all(FakeRegistry& r, std::vector<FakeVersion> versions) {
    for (auto& v : versions)
        r.publish("ann", "a", std::move(v));
}

TEST(VersionSelection, ChoosesTheNewestVersionTheConsentAndProgramAllow) {
    const std::vector<Case> cases = {
        {"pinned-within-consent",
         [](FakeRegistry& r) {
             // The pin wins over 2.0.0, though the consent would allow both.
             publish_all(r, {{.version = "1.0.0"}, {.version = "2.0.0"}});
         },
         {{.specifier = "tarvex://ann/a", .mode = PinnedVersion{"1.0.0"}}},
         {},
         "1.0.0"},
        {"pinned-needing-more-than-consent",
         [](FakeRegistry& r) {
             // A pin is not traded for another version: 2.0.0 needs no permission, yet the outcome
             // is an error about the pinned 1.0.0.
             publish_all(r, {{.version = "1.0.0", .manifest_extra = kNetB}, {.version = "2.0.0"}});
         },
         {{.specifier = "tarvex://ann/a", .mode = PinnedVersion{"1.0.0"}}},
         {},
         kNeedsMore},
        {"offline-last-resolved",
         nullptr,
         {{.specifier = "tarvex://ann/a", .last_resolved_version = "1.2.0"}},
         {},
         "1.2.0",
         true},
        {"offline-never-resolved", nullptr, {}, {}, kNone, true},
        {"yanked-deleted-and-junk-dropped",
         [](FakeRegistry& r) {
             // The three newer or unreadable entries drop out for different reasons: yanked,
             // deleted, and not a semver version. That leaves 1.0.0.
             publish_all(r, {{.version = "1.0.0"},
                             {.version = "1.1.0", .yanked = true},
                             {.version = "2.0.0", .deleted = true},
                             {.version = "banana"}});
         },
         {},
         {},
         "1.0.0"},
        {"nothing-left-after-filtering",
         [](FakeRegistry& r) { publish_all(r, {{.version = "1.0.0", .yanked = true}}); },
         {},
         {},
         kNone},
        {"pre-release-is-newest",
         [](FakeRegistry& r) {
             // 2.0.0-rc.1 ranks above 1.9.0 and is not held back for being a pre-release.
             publish_all(r, {{.version = "1.9.0"}, {.version = "2.0.0-rc.1"}});
         },
         {},
         {},
         "2.0.0-rc.1"},
        {"version-list-fails",
         [](FakeRegistry& r) {
             // 3.1.0 is published first, so it cannot win by being the last one added. Without the
             // list, the answer for latest decides.
             publish_all(r, {{.version = "3.1.0"}, {.version = "1.0.0"}});
             r.fail_version_lists();
         },
         {},
         {},
         "3.1.0"},
        {"newest-needs-a-new-host",
         [](FakeRegistry& r) {
             // The consent covers a.example but not b.example, so 2.0.0 is passed over. The choice
             // may fall below the last resolved version, here from 1.5.0 to 1.0.0.
             publish_all(r, {{.version = "1.0.0", .manifest_extra = kNetA},
                             {.version = "2.0.0", .manifest_extra = kNetB}});
         },
         {{.specifier = "tarvex://ann/a", .last_resolved_version = "1.5.0"}},
         {.net = {"a.example"}},
         "1.0.0"},
        {"dependency-needs-a-new-host",
         [](FakeRegistry& r) {
             // 2.0.0 asks for nothing itself; the host wanted by its dependency counts against it.
             publish_all(r, {{.version = "1.0.0"},
                             {.version = "2.0.0", .dependencies = {{"bo", "b", "^1", "1.0.0"}}}});
             r.publish("bo", "b", {.version = "1.0.0", .manifest_extra = kNetB});
         },
         {},
         {},
         "1.0.0"},
        {"two-blocked-names-the-newer",
         [](FakeRegistry& r) {
             // Both versions need a newer program than 1.0.0. The message carries 3.0.0, the
             // demand of the newer version, and not the 2.0.0 of the older.
             publish_all(
                 r, {{.version = "1.0.0", .manifest_extra = R"(,"min_tarvex_version":"2.0.0")"},
                     {.version = "2.0.0", .manifest_extra = R"(,"min_tarvex_version":"3.0.0")"}});
         },
         {},
         {},
         blocked(
             "a requires tarvex 3.0.0 or newer — this tarvex is 1.0.0; update tarvex to use it")},
        {"blocked-beats-permissions",
         [](FakeRegistry& r) {
             // The versions fail for different reasons, and the blocked one is reported although
             // it belongs to the older version.
             publish_all(r,
                         {{.version = "1.0.0", .manifest_extra = R"(,"min_tarvex_version":"1.x")"},
                          {.version = "2.0.0", .manifest_extra = kNetB}});
         },
         {},
         {},
         blocked("a declares an unusable min_tarvex_version (\"1.x\" is not a semver version); the "
                 "package needs a corrected release")},
        {"all-need-more",
         [](FakeRegistry& r) {
             // Versions exist but none fits the consent, which is a different error from finding
             // no version.
             publish_all(r, {{.version = "1.0.0", .manifest_extra = kNetB},
                             {.version = "2.0.0", .manifest_extra = kNetB}});
         },
         {},
         {},
         kNeedsMore},
        {"no-consent-allows-only-nothing",
         [](FakeRegistry& r) {
             publish_all(r, {{.version = "1.0.0"}, {.version = "2.0.0", .manifest_extra = kNetA}});
         },
         {},
         PackagePermissions{},
         "1.0.0"},
        {"cycle-ends",
         [](FakeRegistry& r) {
             publish_all(r, {{.version = "1.0.0", .dependencies = {{"bo", "b", "^1", "1.0.0"}}}});
             r.publish("bo", "b",
                       {.version = "1.0.0", .dependencies = {{"ann", "a", "^1", "1.0.0"}}});
         },
         {},
         {},
         "1.0.0"},
        // The newest version's dependency cannot be resolved, so what it asks for is unknown:
        // it is not chosen, unless the user already runs it.
        {"unknown-closure-fails-closed",
         [](FakeRegistry& r) {
             publish_all(r, {{.version = "1.0.0"},
                             {.version = "2.0.0", .dependencies = {{"gone", "x", "^1", "1.0.0"}}}});
         },
         {},
         {},
         "1.0.0"},
        {"unknown-closure-of-the-running-version",
         [](FakeRegistry& r) {
             // Same packages as in the case above; only the last resolved version in the lock
             // turns the answer from 1.0.0 to 2.0.0.
             publish_all(r, {{.version = "1.0.0"},
                             {.version = "2.0.0", .dependencies = {{"gone", "x", "^1", "1.0.0"}}}});
         },
         {{.specifier = "tarvex://ann/a", .last_resolved_version = "2.0.0"}},
         {},
         "2.0.0"},
        {"not-a-specifier", nullptr, {}, {}, kNone, false, "ann/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRegistry registry;
        tarvex_testing::TempDir home;
        if (c.publish) c.publish(registry);
        // The lock is handed over in memory, so no lock file is written for these cases.
        auto lock = std::make_shared<BorrowCell<std::vector<LockedPackage>>>(c.lock);
        auto state = make_provider(c.offline ? "http://127.0.0.1:1" : registry.base_url(),
                                   home.path(), lock);
        auto result =
            tarvex_script::testing::run_task(state->select_package_version(c.specifier, c.consent));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
        // A malformed specifier is turned down before the registry is contacted.
        if (c.specifier == "ann/a") {
            EXPECT_THAT(registry.requests(), IsEmpty());
        }
        EXPECT_EQ(registry.downloads(), 0);
    }
}

// Resolves the package set of `specifier` at `version`, true once it ended.
boost::asio::awaitable<bool> resolve_set_at(std::shared_ptr<PackageProviderState> state,
                                            std::string specifier, std::string version) {
    // Parameters are taken by value, because a coroutine that is still suspended must not depend
    // on its caller's strings.
    std::vector<std::string> roots{specifier};
    // Fixes the root at the given version; left to ask for latest, the set would take 2.0.0 here.
    std::map<std::string, std::string> requested{{specifier, version}};
    co_await state->resolve_package_set(std::move(roots), std::move(requested));
    co_return true;
}

TEST(VersionSelection, ALoadAsksForEachVersionOnce) {
    FakeRegistry registry;
    tarvex_testing::TempDir home;
    registry.publish("bo", "b", {.version = "1.0.0"});
    // Only 2.0.0 wants a host, and the consent is empty, so the selection tries the latest first
    // and then steps down to 1.0.0.
    for (const char* version : {"1.0.0", "2.0.0"}) {
        registry.publish("ann", "a",
                         {.version = version,
                          .dependencies = {{"bo", "b", "^1", "1.0.0"}},
                          .manifest_extra = std::string(version) == "2.0.0" ? kNetB : ""});
    }
    auto state = make_provider(registry.base_url(), home.path(),
                               std::make_shared<BorrowCell<std::vector<LockedPackage>>>());
    auto selected = tarvex_script::testing::run_task(
        state->select_package_version("tarvex://ann/a", PackagePermissions{}));
    ASSERT_TRUE(selected.has_value());
    ASSERT_EQ(*selected, Selection("1.0.0"));
    // latest (which is 2.0.0), the list, b 1.0.0, a 1.0.0: neither 2.0.0 nor b is asked for
    // again.
    EXPECT_EQ(registry.resolves(), 3);
    // The three resolves plus the one request for the version list.
    EXPECT_EQ(registry.count("/packages/"), 4);

    // The package set and the fetch of the chosen version use the selection's answers.
    ASSERT_TRUE(
        tarvex_script::testing::run_task(resolve_set_at(state, "tarvex://ann/a", **selected)));
    auto loaded =
        tarvex_script::testing::run_task(state->resolve_package({"ann", "a"}, std::nullopt));
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ((**loaded)->version, "1.0.0");
    // Unchanged after the set and the load, so both were served from the answers the selection had
    // kept.
    EXPECT_EQ(registry.resolves(), 3);
}

TEST(VersionSelection, PinnedVersionAsksNeitherForTheLatestNorTheListAndWalksEachKeyOnce) {
    FakeRegistry registry;
    tarvex_testing::TempDir home;
    registry.publish("ann", "a",
                     {.version = "1.0.0", .dependencies = {{"bo", "b", "^1", "1.0.0"}}});
    // b points back at a, which tests that the walk stops at a version it has seen. The second
    // dependency has no owner and must lead to no request.
    registry.publish(
        "bo", "b",
        {.version = "1.0.0",
         .dependencies = {{"ann", "a", "=1.0.0", "1.0.0"}, {"", "ghost", "^1", "1.0.0"}}});
    auto lock = std::make_shared<BorrowCell<std::vector<LockedPackage>>>(std::vector<LockedPackage>{
        {.specifier = "tarvex://ann/a", .mode = PinnedVersion{"1.0.0"}}});
    auto state = make_provider(registry.base_url(), home.path(), lock);
    auto result = tarvex_script::testing::run_task(
        state->select_package_version("tarvex://ann/a", PackagePermissions{}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, Selection("1.0.0"));
    std::vector<std::string> targets;
    for (const auto& request : registry.requests())
        targets.push_back(request.target);
    // ElementsAre also fixes the number and order of requests: the pinned version, then its
    // dependency, with no question about latest, the list or "ghost".
    EXPECT_THAT(targets, ElementsAre(HasSubstr("owner=ann&name=a&version=1.0.0"),
                                     HasSubstr("owner=bo&name=b&version=1.0.0")));
}

} // namespace
} // namespace tarvex_engine::package_state
