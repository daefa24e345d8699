/*
 * Checks what removing a package does to the rest of a lock: which entries depend on it, which
 * requirement installs are left without a user, and which entries have unknown requirements. The
 * first test hands hand-written requirement lists straight to uninstall_impact. The fixture tests
 * go through resolve_installed_package_refs, which asks a loopback registry for manifests or takes
 * them from local entries. Both paths end in an UninstallImpact that is compared whole, so an
 * unexpected entry in any of its lists fails the test.
 */
#include "packages/client/uninstall_impact.hpp"

#include "cloud_api/await_now.hpp"
#include "testing/http_server.hpp"
#include "url/encode.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarvex_cloud::packages::client {
namespace {

using cloud_api::testing::await_now;
using tarvex_records::script_packages::LockedPackage;
using tarvex_records::script_packages::PinnedVersion;
using Texts = std::vector<std::string>;

// One lock entry: its name under owner "o", whether it is a requirement install, and what it
// requires (names under "o"), or none when that is unknown.
struct Entry {
    std::string name;
    bool requirement = false;
    std::optional<Texts> requires_names = Texts{};
};

std::string spec(std::string_view name) { return "tarvex://o/" + std::string(name); }

UninstallImpact impact_of(const std::vector<Entry>& entries, std::string_view target) {
    std::vector<LockedPackage> lock;
    LearnedRequirements learned;
    for (const Entry& entry : entries) {
        // A name that starts with "tarvex:" is used whole, which lets a case hold a specifier
        // outside owner "o". Required names have no such exception.
        lock.push_back(
            {.specifier = entry.name.starts_with("tarvex:") ? entry.name : spec(entry.name),
             .installed_as_requirement = entry.requirement});
        if (!entry.requires_names) {
            // An unknown entry still needs its own element. Skipping it would shift each later
            // requirement list onto the wrong lock entry.
            learned.emplace_back();
            continue;
        }
        Texts required;
        for (const std::string& name : *entry.requires_names)
            required.push_back(spec(name));
        learned.emplace_back(std::move(required));
    }
    return uninstall_impact(lock, learned, spec(target));
}

Texts specs(std::initializer_list<std::string_view> names) {
    Texts out;
    for (const std::string_view name : names)
        out.push_back(spec(name));
    return out;
}

TEST(UninstallImpact, FollowsTheRelationBothWays) {
    struct Case {
        const char* name;
        std::vector<Entry> lock;
        std::string target;
        UninstallImpact expected;
    };
    // Results come in lock order, not in the order of discovery. In the cascade, t needs r1 and r1
    // needs r2, so r1 is freed first and r2 after it, yet the list reads r2, r1 as the lock does.
    // Two requirements that need each other stay, since each still has a user. One unknown entry
    // empties the orphan list, because that entry might need any of them, while known dependents
    // are still reported.
    const Case cases[] = {
        {"empty lock", {}, "t", {}},
        {"nothing requires it", {{"t"}, {"a"}}, "t", {}},
        {"target not in the lock", {{"a", false, Texts{"t"}}}, "t", {.dependents = specs({"a"})}},
        {"a chain in lock order",
         {{"c", false, Texts{"b"}}, {"t"}, {"b", false, Texts{"t"}}},
         "t",
         {.dependents = specs({"c", "b"})}},
        {"the target is never listed", {{"t", true}, {"r", true}}, "t", {.orphans = specs({"r"})}},
        {"a requirement only the target needs",
         {{"t", false, Texts{"r"}}, {"r", true}},
         "t",
         {.orphans = specs({"r"})}},
        {"a requirement something else still needs",
         {{"t", false, Texts{"r"}}, {"k", false, Texts{"r"}}, {"r", true}},
         "t",
         {}},
        {"a cascade",
         {{"t", false, Texts{"r1"}}, {"r2", true}, {"r1", true, Texts{"r2"}}},
         "t",
         {.orphans = specs({"r2", "r1"})}},
        {"two requirements needing each other",
         {{"t"}, {"x", true, Texts{"y"}}, {"y", true, Texts{"x"}}},
         "t",
         {}},
        {"a direct install is no orphan", {{"t", false, Texts{"d"}}, {"d"}}, "t", {}},
        {"a leftover requirement", {{"t"}, {"left", true}}, "t", {.orphans = specs({"left"})}},
        {"a specifier of another form matches nothing",
         {{"a", false, Texts{"t"}}, {"tarvex://O/t", true}, {"t"}},
         "t",
         {.dependents = specs({"a"}), .orphans = {"tarvex://O/t"}}},
        {"a specifier twice: listed per occurrence, the later list replaces",
         {{"b", false, Texts{"t"}}, {"b", false, Texts{"x"}}, {"t"}},
         "t",
         {}},
        {"a later empty list leaves the earlier",
         {{"b", false, Texts{"t"}}, {"b", false, Texts{}}, {"t"}},
         "t",
         {.dependents = specs({"b", "b"})}},
        {"a dependent's own requirements go too",
         {{"a", false, Texts{"t", "r"}}, {"t"}, {"r", true}},
         "t",
         {.dependents = specs({"a"}), .orphans = specs({"r"})}},
        {"unknown requirements name no orphan",
         {{"t", false, Texts{"r"}}, {"r", true}, {"u", false, std::nullopt}},
         "t",
         {.unknown = specs({"u"})}},
        {"unknown still finds the known dependents",
         {{"a", false, Texts{"t"}}, {"t"}, {"u", true, std::nullopt}},
         "t",
         {.dependents = specs({"a"}), .unknown = specs({"u"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(impact_of(c.lock, c.target), c.expected);
    }
}

// A registry on the loopback that answers a resolve of "o/<name>" with a manifest requiring
// what `requires_of` names, and fails those it does not know.
class RegistryFixture : public ::testing::Test {
protected:
    // The handler reads requires_of_ when a request arrives, so a test can fill the map after the
    // fixture is built.
    RegistryFixture() {
        server_.route("GET", "/packages/resolve", [this](const tarvex_testing::RecordedRequest& r) {
            std::map<std::string, std::string> query;
            // Only the part after the question mark is parsed, and decoding matters because the
            // values are compared as plain names.
            for (auto& pair : tarvex_platform::url::parse_form_urlencoded(
                     std::string_view(r.target).substr(r.target.find('?') + 1)))
                query[pair.name] = pair.value;
            // A request without a name looks up the empty string, which the tests never register,
            // so it gets the 500 reply too.
            const auto found = requires_of_.find(query["name"]);
            if (found == requires_of_.end() || query["owner"] != "o") {
                return tarvex_testing::json_reply(500, R"({"error":"down"})");
            }
            std::string list;
            for (const std::string& name : found->second)
                list += (list.empty() ? "\"" : ",\"") + spec(name) + "/lib@^1\"";
            // The doubled braces are fmt's escape for literal ones; the two single pairs take the
            // name and the requires list.
            return tarvex_testing::json_reply(
                200,
                fmt::format(R"({{"data":{{"package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                            R"("owner_nickname":"o","name":"{}","version":"1.0.0",)"
                            R"("manifest":{{"version":"1.0.0","requires":[{}],)"
                            R"("dependencies":["tarvex://o/dep"]}},"modules":[]}}}})",
                            query["name"], list));
        });
    }

    // Resolves over a new client without credentials and waits for the result. The arguments are
    // taken by value, so a test can reuse its lock for several runs.
    UninstallImpact run(std::vector<LockedPackage> lock, std::string target,
                        std::size_t in_flight = kMaxConcurrentResolves, LocalEntryManifests local = {}) {
        return await_now(resolve_installed_package_refs(
            package_api_client_new(server_.url(""), cloud_api::CredentialSlot()), std::move(lock),
            std::move(target), std::move(local), {.max_in_flight = in_flight}));
    }

    // The name and version part of each request so far, over all runs of the test. The cut at
    // "name=" drops the owner, which comes earlier in the query.
    std::vector<std::string> asked_versions() const {
        std::vector<std::string> versions;
        for (const auto& request : server_.requests())
            versions.push_back(request.target.substr(request.target.find("name=")));
        // Concurrent resolves may reach the server in any order, so the list is sorted before it
        // is compared.
        std::ranges::sort(versions);
        return versions;
    }

    // Declared before server_, so the server is destroyed first, while the map its handler reads
    // still exists.
    std::map<std::string, Texts> requires_of_;
    tarvex_testing::HttpServer server_;
};

TEST_F(RegistryFixture, RequirementsComeFromRequiresAtTheRecordedVersions) {
    // The chain is a to t to r, and keep needs r2. Removing t therefore takes a along and frees r,
    // while r2 stays in use.
    requires_of_ = {{"t", {"r"}}, {"r", {}}, {"a", {"t"}}, {"keep", {"r2"}}, {"r2", {}}};
    // The version asked for is the pinned one if there is one, then the last resolved one, and
    // otherwise "latest". The last two entries cannot be asked for at the registry, and the
    // expected impact shows that this does not make them unknown.
    std::vector<LockedPackage> lock = {
        {.specifier = spec("a"), .mode = PinnedVersion{"2.0.0"}},
        {.specifier = spec("t"), .last_resolved_version = "1.4.0"},
        {.specifier = spec("r"), .installed_as_requirement = true},
        {.specifier = spec("keep")},
        {.specifier = spec("r2"), .installed_as_requirement = true},
        {.specifier = "tarvex://local/mine"},
        {.specifier = "tarvex://o/with/path"},
    };
    const UninstallImpact impact = run(lock, spec("t"));
    EXPECT_EQ(impact, (UninstallImpact{.dependents = specs({"a"}), .orphans = specs({"r"})}));
    // One request a usable reference, none for the local package or the path.
    EXPECT_EQ(asked_versions(),
              (Texts{"name=a&version=2.0.0", "name=keep&version=latest", "name=r&version=latest",
                     "name=r2&version=latest", "name=t&version=1.4.0"}));
    // A limit of one resolve at a time must not change the answer.
    EXPECT_EQ(run(lock, spec("t"), 1), impact);

    // The local package's folder manifest answers for it, without a request.
    LocalEntryManifests local;
    // This reference has a range but no module path, and it must still match the lock entry for r.
    local["tarvex://local/mine"].requires_packages = {spec("r") + "@^1"};
    const std::size_t asked = server_.requests().size();
    EXPECT_EQ(run(lock, spec("t"), kMaxConcurrentResolves, local),
              (UninstallImpact{.dependents = specs({"a"})}))
        << "mine still requires r";
    // With the local package as the target, r is still required by t, so nothing is orphaned.
    EXPECT_EQ(run(lock, "tarvex://local/mine", kMaxConcurrentResolves, local), UninstallImpact{});
    // Two runs with five registry requests each; the local entry adds none.
    EXPECT_EQ(server_.requests().size(), asked + 10);
}

TEST_F(RegistryFixture, AFailingResolveKeepsEveryRequirementInstall) {
    // The registry does not know needs-r and answers 500 for it. No known entry requires r, so r
    // would be an orphan if that failure were read as an empty requirement list.
    requires_of_ = {{"t", {}}, {"r", {}}};
    const std::vector<LockedPackage> lock = {
        {.specifier = spec("t")},
        {.specifier = spec("needs-r")},
        {.specifier = spec("r"), .installed_as_requirement = true},
    };
    EXPECT_EQ(run(lock, spec("t")), (UninstallImpact{.unknown = specs({"needs-r"})}));
}

TEST_F(RegistryFixture, ManyEntriesGiveTheSameImpactAtOnceAsInSequence) {
    std::vector<LockedPackage> lock;
    // Forty entries form chains of four, such as p8 to p9 to p10 to p11, and the odd ones are
    // requirement installs. Removing p10 takes p8 and p9 along and leaves p11 without a user. The
    // last entry, p39, ends its chain, so no entry names a p40.
    for (int i = 0; i < 40; ++i) {
        const std::string name = fmt::format("p{}", i);
        requires_of_[name] = i % 4 == 3 ? Texts{} : Texts{fmt::format("p{}", i + 1)};
        lock.push_back({.specifier = spec(name), .installed_as_requirement = i % 2 == 1});
    }
    const UninstallImpact sequential = run(lock, spec("p10"), 1);
    // Both lists must hold something, or the comparison below could pass on two empty results.
    EXPECT_FALSE(sequential.dependents.empty());
    EXPECT_FALSE(sequential.orphans.empty());
    // Replies can finish in a different order on each run, so the concurrent form is tried several
    // times against the sequential result.
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(run(lock, spec("p10")), sequential);
}

} // namespace
} // namespace tarvex_cloud::packages::client
