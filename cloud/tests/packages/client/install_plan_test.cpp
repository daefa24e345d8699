/*
 * Publishes small package graphs to an in-process registry server, runs plan_install against it
 * over HTTP and checks the preview that comes back. Four things are compared: the packages to add,
 * flattened to strings by picks, the outcome, the notes, and the merged permissions. Packages must
 * be published before the plan is asked for, because the plan reads the registry while it runs.
 * Some tests also read the server's request log to prove that repeated look-ups are merged.
 */
#include "packages/client/install_plan.hpp"

#include "cloud_api/await_now.hpp"
#include "package_registry/package_registry.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarvex_cloud::packages::client {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::outcome;
using script_packages::LockedPackage;
using script_packages::PinnedVersion;
using tarvex_testing::services::PackageRegistry;
using tarvex_testing::services::RegistryVersion;
using ::testing::ElementsAre;

// The version the plan holds against a package's min_tarvex_version. It must stay below 1.2.0, or
// the package "new" below would no longer be refused.
const tarvex_platform::semver::Version kProgram = *tarvex_platform::semver::parse("1.0.0");

RegistryVersion needing(std::string version, std::vector<std::string> required,
                        std::string extra = {}) {
    return {.version = std::move(version),
            .manifest_extra = std::move(extra),
            .required_packages = std::move(required)};
}

// The plan's picks as "name@version" with "=" for already installed and "^" for an upgrade.
std::vector<std::string> picks(const InstallPreview& preview) {
    // Keeps the order of also_installs, so comparisons check the order of the picks too. Owners
    // are dropped, so packages in one case need distinct names.
    std::vector<std::string> listed;
    for (const PlannedPackage& planned : preview.also_installs) {
        listed.push_back(planned.name + "@" + planned.version +
                         (planned.already_installed ? "=" : "") + (planned.upgrade ? "^" : ""));
    }
    return listed;
}

// The framework builds a new fixture for each test, so published packages and the request log
// start empty.
class InstallPlanTest : public ::testing::Test {
protected:
    // The owner is fixed to "ann", so a test can only plan packages published under that name. No
    // credential is sent, and the call waits for the finished result.
    CloudResult<InstallPreview> plan(std::string name, std::vector<LockedPackage> lock = {},
                                     LocalManifests local = {}) {
        return await_now(plan_install(
            package_api_client_new(server_.url(""), cloud_api::CredentialSlot{std::nullopt}), "ann",
            std::move(name), std::move(lock), std::move(local), kProgram));
    }
    // Compares the path without its query, so resolve requests for different packages all add to
    // the same count.
    int count(std::string_view path) const {
        const auto requests = server_.requests();
        return static_cast<int>(
            std::ranges::count_if(requests, [&](const auto& r) { return r.path == path; }));
    }

    // Declared before registry_, which is constructed from it; members are built in declaration
    // order.
    tarvex_testing::HttpServer server_;
    PackageRegistry registry_{server_};
};

TEST_F(InstallPlanTest, ChoosesEachRequiredVersionAgainstEveryRequirerAndStopsAtAConflict) {
    // Leaving out conflict means the outcome must be Planned, and leaving out notes means the plan
    // must carry none.
    struct Case {
        std::string name;
        std::function<void(PackageRegistry&)> publish;
        std::vector<LockedPackage> lock;
        std::vector<std::string> picked;
        std::optional<std::string> conflict = std::nullopt;
        std::vector<std::string> notes = {};
    };
    // The spread gives each range a clear highest match: ^1 reaches 1.7.1, ^2 reaches 2.3.0, and
    // 3.0.0-rc.1 lies outside both.
    const auto lib_versions = [](PackageRegistry& r) {
        for (const char* v : {"1.2.0", "1.5.0", "1.7.1", "2.0.0", "2.3.0", "3.0.0-rc.1"})
            r.publish("bo", "lib", {.version = v});
    };
    const std::vector<Case> cases = {
        {"nothing required",
         [](PackageRegistry& r) { r.publish("ann", "app", {.version = "1.0.0"}); },
         {},
         {}},
        {"installed version fits",
         [&](PackageRegistry& r) {
             // 1.2.0 already meets ^1.0, so it is kept although 1.7.1 would fit as well. A plan
             // does not upgrade what it can leave alone.
             lib_versions(r);
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib@^1.0"}));
         },
         {{.specifier = "tarvex://bo/lib", .last_resolved_version = "1.2.0"}},
         {"lib@1.2.0="}},
        {"installed version too old is upgraded",
         [&](PackageRegistry& r) {
             // 1.2.0 fails ^2, so the highest fitting version, 2.3.0, replaces it and is marked as
             // an upgrade.
             lib_versions(r);
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib@^2"}));
         },
         {{.specifier = "tarvex://bo/lib", .last_resolved_version = "1.2.0"}},
         {"lib@2.3.0^"}},
        {"an installed package's range narrows the choice",
         [&](PackageRegistry& r) {
             // tool is installed but not required by app, so it is not a pick, yet its range still
             // counts. 1.2.0 fails >=1.5 and 2.3.0 fails ^1, which leaves 1.5.0 and 1.7.1, and the
             // higher wins.
             lib_versions(r);
             r.publish("cy", "tool", needing("1.0.0", {"tarvex://bo/lib@>=1.5"}));
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib@^1"}));
         },
         {{.specifier = "tarvex://cy/tool", .mode = PinnedVersion{"1.0.0"}}},
         {"lib@1.7.1"}},
        {"two requirers disagree",
         [&](PackageRegistry& r) {
             // ~1.5 admits just 1.5.0 from the list and ^2 starts at 2.0.0, so no version serves
             // both. lib is not picked, and the message names the installed requirer first.
             lib_versions(r);
             r.publish("cy", "tool", needing("1.0.0", {"tarvex://bo/lib@^2"}));
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib@~1.5"}));
         },
         {{.specifier = "tarvex://cy/tool"}},
         {},
         "tool needs lib ^2 but app needs lib ~1.5"},
        {"a range that does not parse",
         [&](PackageRegistry& r) {
             // An unreadable range matches no version instead of every version, and the message
             // quotes it as written.
             lib_versions(r);
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib@nonsense"}));
         },
         {},
         {},
         "no published version of lib satisfies nonsense (required by app)"},
        {"only yanked and deleted versions",
         [](PackageRegistry& r) {
             // lib exists, but neither version may be chosen for a new install. No requirer gave a
             // range, so the message has none to quote.
             r.publish("bo", "lib", {.version = "1.0.0", .yanked = true});
             r.publish("bo", "lib", {.version = "1.1.0", .deleted = true});
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib"}));
         },
         {},
         {},
         "no published version of lib satisfies every requirer"},
        {"a cycle back to the package is noted once",
         [](PackageRegistry& r) {
             // lib names app twice to show that the note is not repeated. app is not walked again,
             // which is what ends the cycle.
             r.publish("bo", "lib", needing("1.0.0", {"tarvex://ann/app", "tarvex://ann/app"}));
             r.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib"}));
         },
         {},
         {"lib@1.0.0"},
         std::nullopt,
         {"lib requires app \u2014 a requires cycle (already in the set; not re-walked)"}},
        {"a package met again is held to the new range",
         [&](PackageRegistry& r) {
             // left is handled before right although app lists right first. left's ^1 fixes lib at
             // 1.7.1, then right's ^2 rejects that version. Picks made before the conflict stay in
             // the list, unlike the case above where the first choice already failed.
             lib_versions(r);
             r.publish("cy", "left", needing("1.0.0", {"tarvex://bo/lib@^1"}));
             r.publish("cy", "right", needing("1.0.0", {"tarvex://bo/lib@^2"}));
             r.publish("ann", "app", needing("1.0.0", {"tarvex://cy/right", "tarvex://cy/left"}));
         },
         {},
         {"left@1.0.0", "lib@1.7.1", "right@1.0.0"},
         "left needs lib ^1 but right needs lib ^2"},
        {"a required package that does not resolve is left out silently",
         [](PackageRegistry& r) {
             // gone/x is never published. It causes no note and no conflict, and lib after it is
             // still picked.
             r.publish("ann", "app", needing("1.0.0", {"tarvex://gone/x", "tarvex://bo/lib"}));
             r.publish("bo", "lib", {.version = "1.0.0"});
         },
         {},
         {"lib@1.0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case keeps lib's versions from one case out of the next, where they
        // would change the picks.
        tarvex_testing::HttpServer server;
        PackageRegistry registry(server);
        c.publish(registry);
        auto preview = await_now(plan_install(
            package_api_client_new(server.url(""), cloud_api::CredentialSlot{std::nullopt}), "ann",
            "app", c.lock, {}, kProgram));
        // A conflict is reported inside a successful preview, so this must hold for the conflict
        // cases too.
        ASSERT_TRUE(preview) << outcome(preview);
        EXPECT_EQ(picks(*preview), c.picked);
        // Both arms are wrapped in PlanOutcome because the conditional operator needs them to
        // share a type.
        const PlanOutcome expected =
            c.conflict ? PlanOutcome(VersionConflict{*c.conflict}) : PlanOutcome(Planned{});
        EXPECT_EQ(preview->outcome, expected);
        EXPECT_EQ(preview->notes, c.notes);
    }
}

TEST_F(InstallPlanTest, MergesTheClosuresPermissionsAndGatesOnTheProgramVersion) {
    // manifest_extra is raw JSON text spliced into the manifest after other members, hence the
    // leading comma.
    registry_.publish(
        "bo", "net",
        {.version = "1.0.0", .manifest_extra = R"(,"permissions":{"net":["b.example"]})"});
    registry_.publish("ann", "app",
                      {.version = "2.0.0",
                       .dependencies = {{"bo", "net", "^1", "1.0.0"}, {"bo", "net", "^1", "1.0.0"}},
                       .manifest_extra =
                           R"(,"permissions":{"net":["a.example"]},)"
                           R"("params":[{"key":"token","type":"string","secret":true}])"});
    auto preview = plan("app");
    ASSERT_TRUE(preview) << outcome(preview);
    EXPECT_EQ(preview->specifier, "tarvex://ann/app");
    EXPECT_EQ(preview->version, "2.0.0");
    // a.example comes from app itself and b.example from its dependency net.
    EXPECT_THAT(preview->permissions.net, ElementsAre("a.example", "b.example"));
    ASSERT_EQ(preview->params.size(), 1U);
    // The dependency named twice at one version is asked for once.
    EXPECT_EQ(count("/packages/resolve"), 2);

    // 1.2.0 is above kProgram's 1.0.0, so the version gate must refuse this package.
    registry_.publish("ann", "new",
                      {.version = "1.0.0",
                       .manifest_extra = R"(,"min_tarvex_version":"1.2.0")",
                       .required_packages = {"tarvex://bo/net"}});
    preview = plan("new");
    ASSERT_TRUE(preview) << outcome(preview);
    EXPECT_EQ(preview->outcome,
              PlanOutcome(MinClientVersion{"new requires tarvex 1.2.0 or newer \u2014 this tarvex "
                                           "is 1.0.0; update tarvex to use it"}));
    // new requires bo/net, yet nothing is listed: the gate applies before requirements are turned
    // into picks.
    EXPECT_TRUE(preview->also_installs.empty());

    registry_.publish("ann", "wild",
                      {.version = "1.0.0", .dependencies = {{"bo", "bad", "^1", "1.0.0"}}});
    // wild asks for no permission itself. The refusal comes from its dependency, so the whole
    // closure is checked.
    registry_.publish("bo", "bad",
                      {.version = "1.0.0", .manifest_extra = R"(,"permissions":{"net":["*"]})"});
    preview = plan("wild");
    ASSERT_TRUE(preview) << outcome(preview);
    EXPECT_EQ(preview->outcome,
              PlanOutcome(PermissionRefused{"invalid permission entry in net: *"}));

    // The package being installed must resolve. Its absence fails the call, where a missing
    // requirement or dependency leaves a usable preview.
    EXPECT_EQ(outcome(plan("missing")), "Not found or no access");
}

TEST_F(InstallPlanTest, ALookUpThatFailsIsANoteOfThePlan) {
    struct Case {
        std::string name;
        std::vector<LockedPackage> lock;
        std::vector<std::string> picked;
        std::vector<std::string> notes;
    };
    registry_.publish("bo", "lib", {.version = "1.2.0"});
    // ghost is never published, so its note appears in every case below, ahead of notes about
    // installed packages.
    registry_.publish("ann", "app",
                      {.version = "1.0.0",
                       .dependencies = {{"bo", "ghost", "^1", "1.0.0"}},
                       .required_packages = {"tarvex://bo/lib"}});
    const std::string ghost =
        "ghost v1.0.0 could not be looked up in the registry, so what it asks for is not listed "
        "here";
    const auto installed = [](std::string_view name) {
        return fmt::format("{} is installed but could not be looked up in the registry, so what "
                           "it requires is not counted in this plan",
                           name);
    };
    // The cases differ in the lock alone. For lib, a pin to the absent 0.9.0 still leads to an
    // upgrade to 1.2.0, while a last resolved version of 1.1.0 leads to no pick. Both give the
    // same note.
    const std::vector<Case> cases = {
        {"a registry dependency of the package", {}, {"lib@1.2.0"}, {ghost}},
        {"an installed package the registry no longer has",
         {{.specifier = "tarvex://cy/gone"}},
         {"lib@1.2.0"},
         {ghost, installed("gone")}},
        {"an installed required package pinned to a version the registry lacks",
         {{.specifier = "tarvex://bo/lib", .mode = PinnedVersion{"0.9.0"}}},
         {"lib@1.2.0^"},
         {ghost, installed("lib")}},
        {"an installed required package at a version the registry no longer has",
         {{.specifier = "tarvex://bo/lib", .last_resolved_version = "1.1.0"}},
         {},
         {ghost, installed("lib")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto preview = plan("app", c.lock);
        ASSERT_TRUE(preview) << outcome(preview);
        EXPECT_EQ(picks(*preview), c.picked);
        EXPECT_EQ(preview->notes, c.notes);
        // Failed look-ups are notes and do not turn the outcome into a refusal.
        EXPECT_EQ(preview->outcome, PlanOutcome(Planned{}));
    }
}

TEST_F(InstallPlanTest, EveryInstalledPackageIsAskedForOnceAndItsRangeStillCounts) {
    // Each tool is entered twice, so a plan that asked once per lock entry would show a count of 2
    // below.
    std::vector<LockedPackage> lock;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "tool" + std::to_string(i);
        // The last one narrows the choice: a walk that lost an answer would pick 2.0.0.
        registry_.publish("cy", name,
                          needing("1.0.0", {i == 19 ? "tarvex://bo/lib@<2" : "tarvex://bo/lib"}));
        lock.push_back({.specifier = "tarvex://cy/" + name});
        lock.push_back({.specifier = "tarvex://cy/" + name});
    }
    registry_.publish("bo", "lib", {.version = "1.5.0"});
    registry_.publish("bo", "lib", {.version = "2.0.0"});
    registry_.publish("ann", "app", needing("1.0.0", {"tarvex://bo/lib"}));
    auto preview = plan("app", lock);
    ASSERT_TRUE(preview) << outcome(preview);
    EXPECT_THAT(picks(*preview), ElementsAre("lib@1.5.0"));
    // Keyed by the full target with its query, so two versions of one package count as separate
    // questions.
    std::map<std::string, int> asked;
    for (const auto& request : server_.requests()) {
        if (request.path == "/packages/resolve") ++asked[request.target];
    }
    for (const auto& [target, times] : asked)
        EXPECT_EQ(times, 1) << target;
    // app, the twenty tools, lib's latest and lib at 1.5.0.
    EXPECT_EQ(asked.size(), 23U);
}

TEST_F(InstallPlanTest, LocalPackagesAreAnsweredByTheirFolderNotTheRegistry) {
    registry_.publish("ann", "app", needing("1.0.0", {"tarvex://local/helpers@^0.3"}));
    LocalManifests local;
    local.emplace("helpers", script_packages::PackageManifest{
                                 .version = "0.3.2", .requires_packages = {"tarvex://local/base"}});
    local.emplace("base", script_packages::PackageManifest{.version = "1.0.0"});
    // helpers 0.3.2 meets ^0.3 and brings in base, which the lock already holds, hence the "=" on
    // it.
    auto preview = plan("app", {{.specifier = "tarvex://local/base"}}, local);
    ASSERT_TRUE(preview) << outcome(preview);
    EXPECT_THAT(picks(*preview), ElementsAre("helpers@0.3.2", "base@1.0.0="));
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.target.find("owner=local"), std::string::npos) << request.target;
    }
    // ^0.3 stops below 0.4.0, and the folder offers a single version, so there is nothing else to
    // choose. plan takes the map by value, so this copy can be edited between calls.
    local.at("helpers").version = "0.4.0";
    preview = plan("app", {}, local);
    ASSERT_TRUE(preview) << outcome(preview);
    EXPECT_EQ(preview->outcome,
              PlanOutcome(VersionConflict{
                  "no published version of helpers satisfies ^0.3 (required by app)"}));
}

} // namespace
} // namespace tarvex_cloud::packages::client
