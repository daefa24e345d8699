#include "package_registry/package_registry.hpp"

#include "account_service/account_service.hpp"
#include "cloud_api/account_client.hpp"
#include "cloud_api/await_now.hpp"
#include "packages/client/registry_calls.hpp"
#include "packages/client/search_calls.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_cloud::packages::client {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::outcome;
using records::PackageSearchCategory;
using tarvex_testing::services::RegistryPackage;
using tarvex_testing::services::RegistryVersion;
using ::testing::ElementsAre;
using ::testing::Pair;

// The registry stand-in beside the account stand-in on one server, read through the
// program's own registry calls.
class PackageRegistryTest : public ::testing::Test {
protected:
    // The steps depend on each other: the token must be in the slot before the nickname is saved,
    // because that call is made with it. EXPECT is used since the ASSERT macros cannot return from
    // a constructor.
    PackageRegistryTest() {
        const std::string token = accounts_.sign_in_elsewhere("ann@example.org");
        slot_.publish(cloud_api::CloudCredential{token});
        auto named = await_now(cloud_api::me_save_nickname(
            cloud_api::cloud_api_client_new(server_.url(""), slot_), "ann"));
        EXPECT_TRUE(named) << cloud_api::cloud_error_text(named.error());
    }

    PackageApiClient client() const { return package_api_client_new(server_.url(""), slot_); }
    // Has no credential, so calls that need a user fail while public reads still work.
    PackageApiClient anonymous() const {
        return package_api_client_new(server_.url(""), cloud_api::CredentialSlot{std::nullopt});
    }

    // Returns "owner/name" in the order the server answered, so callers check the ranking as well
    // as the content.
    std::vector<std::string> search_names(PackageSearchCategory category,
                                          std::optional<std::string> host,
                                          std::optional<std::string> text) const {
        auto found =
            await_now(packages_search(client(), category, std::move(host), std::move(text)));
        EXPECT_TRUE(found) << cloud_api::cloud_error_text(found.error());
        std::vector<std::string> names;
        // After a failed search, already recorded above, this falls back to an empty list so the
        // test can go on.
        for (const auto& hit : found.value_or(std::vector<records::PackageSearchResult>{}))
            names.push_back(hit.owner_nickname + "/" + hit.name);
        return names;
    }

    // Must stay first: both services are constructed from it.
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService accounts_{server_};
    tarvex_testing::services::PackageRegistry registry_{server_};
    cloud_api::CredentialSlot slot_{std::nullopt};
};

TEST_F(PackageRegistryTest, ResolvesLatestRangesAndExactVersionsPastYankedAndDeletedOnes) {
    // Takes each version by value because list elements are const and publish is given an rvalue.
    for (RegistryVersion version :
         std::vector<RegistryVersion>{{.version = "1.0.0"},
                                      {.version = "1.4.0"},
                                      {.version = "1.5.0", .yanked = true},
                                      {.version = "2.0.0", .deleted = true},
                                      {.version = "2.1.0-rc.1"}}) {
        registry_.publish("bo", "lib", std::move(version));
    }
    struct Case {
        std::optional<std::string> asked;
        std::string answer;
    };
    // With no version asked, the pre-release 2.1.0-rc.1 counts as latest. ^1 gives 1.4.0 because
    // 1.5.0 is yanked, yet asking for 1.5.0 exactly still finds it. A deleted version is not found
    // even by its exact number.
    for (const Case& c : std::vector<Case>{{std::nullopt, "2.1.0-rc.1"},
                                           {"^1", "1.4.0"},
                                           {">=1.4.0, <1.5.0", "1.4.0"},
                                           {"1.5.0", "1.5.0"},
                                           {"2.0.0", "Not found or no access"},
                                           {"^3", "Not found or no access"}}) {
        SCOPED_TRACE(c.asked.value_or("latest"));
        auto resolved = await_now(packages_resolve(anonymous(), "bo", "lib", c.asked));
        // Folds the version or the error text into one string, so found and missing cases share a
        // single check.
        EXPECT_EQ(resolved ? resolved->version : outcome(resolved), c.answer);
    }
    // With every version yanked, "latest" still names the highest.
    registry_.publish("bo", "old", {.version = "1.1.0", .yanked = true});
    registry_.publish("bo", "old", {.version = "1.0.0", .yanked = true});
    auto old = await_now(packages_resolve(anonymous(), "bo", "old", std::nullopt));
    EXPECT_EQ(old ? old->version : outcome(old), "1.1.0");
    // The fallback to yanked versions applies to latest alone; a range still skips them and finds
    // nothing.
    EXPECT_EQ(outcome(await_now(packages_resolve(anonymous(), "bo", "old", "^1"))),
              "Not found or no access");
}

TEST_F(PackageRegistryTest, AnswersCarryModulesRequirementsAndTamperedBodiesFailTheirHash) {
    // publish returns the package id as text, which is compared with the id in the resolve answer
    // below.
    const std::string id =
        registry_.publish("bo", "lib",
                          {.version = "1.0.0",
                           .modules = {{"index.js", "export const a = 1;\n"}},
                           .dependencies = {{"cy", "util", "^2", "2.0.1"}},
                           .manifest_extra = R"(,"permissions":{"net":["a.example"]})",
                           .required_packages = {"tarvex://cy/base@^1"}});
    auto resolved = await_now(packages_resolve(anonymous(), "bo", "lib", std::nullopt));
    ASSERT_TRUE(resolved) << outcome(resolved);
    EXPECT_EQ(tarvex_platform::uuid::format_uuid(resolved->package_id), id);
    ASSERT_EQ(resolved->modules.size(), 1U);
    ASSERT_EQ(resolved->dependencies.size(), 1U);
    // A dependency carries the exact version it was resolved to, 2.0.1, beside its range ^2.
    EXPECT_EQ(resolved->dependencies[0].resolved_version, "2.0.1");
    const auto& manifest = *resolved->manifest.as_object();
    // A required package is found in the manifest's "requires" list, separate from the
    // dependencies of the answer.
    EXPECT_EQ(*manifest.find("requires")->as_array()->at(0).as_string(), "tarvex://cy/base@^1");
    EXPECT_TRUE(manifest.contains("permissions"));

    const auto& module = resolved->modules[0];
    auto body =
        await_now(packages_fetch_module(anonymous(), module.content_url, module.content_hash));
    EXPECT_EQ(body.value_or(""), "export const a = 1;\n");
    // Swaps the served body but leaves the answer already in hand as it was. The next fetch uses
    // the same address and the old hash, so the one changed digit has to be caught by the client.
    registry_.tamper("bo", "lib", "1.0.0", "index.js", "export const a = 2;\n");
    body = await_now(packages_fetch_module(anonymous(), module.content_url, module.content_hash));
    EXPECT_THAT(outcome(body), ::testing::HasSubstr("package module integrity mismatch"));
}

TEST_F(PackageRegistryTest, SearchesByCategoryHostAndTextAndHidesPrivatePackagesFromOthers) {
    // The five packages cover the combinations that matter: with and without a host, public and
    // private, ann's own and others'. Hits are expected in the order of adding.
    registry_.add({.owner = "bo",
                   .name = "mapper",
                   .description = "Maps for Aardwolf",
                   .aligned_hosts = {"aard.example"}});
    registry_.add({.owner = "bo", .name = "colors", .description = "Colour themes"});
    registry_.add({.owner = "cy", .name = "secret-tools", .is_public = false});
    registry_.add({.owner = "ann", .name = "own-private", .is_public = false});
    registry_.add({.owner = "cy", .name = "other-host", .aligned_hosts = {"other.example"}});

    // With a host, Both returns packages aligned to it and packages with no host at all.
    // other-host is aligned elsewhere and drops out; cy's private package is hidden, while ann
    // sees her own.
    EXPECT_THAT(search_names(PackageSearchCategory::Both, "aard.example", std::nullopt),
                ElementsAre("bo/mapper", "bo/colors", "ann/own-private"));
    // Mud leaves out packages without a host, so colors and own-private disappear.
    EXPECT_THAT(search_names(PackageSearchCategory::Mud, "aard.example", std::nullopt),
                ElementsAre("bo/mapper"));
    // Without a host to match, Mud takes any package that has one.
    EXPECT_THAT(search_names(PackageSearchCategory::Mud, std::nullopt, std::nullopt),
                ElementsAre("bo/mapper", "cy/other-host"));
    // Universal is the complement: only packages that name no host.
    EXPECT_THAT(search_names(PackageSearchCategory::Universal, std::nullopt, std::nullopt),
                ElementsAre("bo/colors", "ann/own-private"));
    // Matches "Colour themes" in the description, so the text search looks past names and ignores
    // case.
    EXPECT_THAT(search_names(PackageSearchCategory::Both, std::nullopt, "THEME"),
                ElementsAre("bo/colors"));

    // Shared with her, the private package appears in her list and opens.
    const std::string secret = registry_.id_of("cy", "secret-tools");
    // A private package gives others the same answer as a missing one, so its existence is not
    // revealed.
    EXPECT_EQ(outcome(await_now(packages_get_detail(client(), secret))), "Not found or no access");
    registry_.share("cy", "secret-tools", "ann");
    auto shared = await_now(packages_list_request(client(), "/packages/shared-with-me"));
    ASSERT_TRUE(shared) << outcome(shared);
    ASSERT_EQ(shared->size(), 1U);
    EXPECT_EQ((*shared)[0].package.name, "secret-tools");
    // Sharing makes the package visible to ann but gives her no admin rights.
    EXPECT_FALSE((*shared)[0].viewer_can_admin);
    // The share is tied to ann, so a caller without a credential still gets nothing.
    EXPECT_EQ(outcome(await_now(packages_get_detail(anonymous(), secret))),
              "Not found or no access");

    auto mine = await_now(packages_list_mine(client()));
    ASSERT_TRUE(mine) << outcome(mine);
    // Only own-private is counted: a package shared with her is not among her own.
    ASSERT_EQ(mine->size(), 1U);
    EXPECT_TRUE((*mine)[0].viewer_can_admin);
    EXPECT_EQ(outcome(await_now(packages_list_mine(anonymous()))),
              "Not signed in: no credential configured");
}

TEST_F(PackageRegistryTest, RatesCommentsAndShowsTheDetail) {
    // Adds the package with its descriptive fields first; the versions published below join it
    // under the same owner and name, so this id stays valid.
    const std::string id = registry_.add({.owner = "bo",
                                          .name = "mapper",
                                          .description = "Maps",
                                          .readme = "# Mapper\n",
                                          .install_count = 12});
    registry_.publish("bo", "mapper", {.version = "1.0.0"});
    registry_.publish("bo", "mapper", {.version = "1.1.0", .yanked = true});

    auto detail = await_now(packages_get_detail(anonymous(), id));
    ASSERT_TRUE(detail) << outcome(detail);
    // The yanked 1.1.0 is passed over for the latest version but still included in the version
    // count of 2.
    EXPECT_EQ(detail->latest_version, "1.0.0");
    EXPECT_EQ(detail->version_count, 2);
    EXPECT_EQ(detail->readme, "# Mapper\n");
    EXPECT_EQ(detail->install_count, 12);
    // With no ratings the average is absent, not zero.
    EXPECT_EQ(detail->avg_rating, std::nullopt);

    EXPECT_EQ(outcome(await_now(packages_rate(anonymous(), id, 4))),
              "Not signed in: no credential configured");
    // 9 is outside the accepted range and is answered with status 400. It leaves no trace, as the
    // count of 1 further down shows.
    EXPECT_THAT(outcome(await_now(packages_rate(client(), id, 9))), ::testing::HasSubstr("400"));
    auto rated = await_now(packages_rate(client(), id, 4));
    ASSERT_TRUE(rated) << outcome(rated);
    // A second rating by the same user replaces the first. The average is therefore 2.0 and not
    // 3.0, the mean of 4 and 2, and the count stays at 1.
    rated = await_now(packages_rate(client(), id, 2));
    ASSERT_TRUE(rated) << outcome(rated);
    EXPECT_EQ(rated->avg_rating, 2.0);
    EXPECT_EQ(rated->rating_count, 1);
    EXPECT_THAT(registry_.ratings("bo", "mapper"), ElementsAre(Pair("ann", 2)));

    auto posted = await_now(packages_post_comment(client(), id, "Works well"));
    ASSERT_TRUE(posted) << outcome(posted);
    EXPECT_EQ(posted->user_nickname, "ann");
    auto comments = await_now(packages_list_comments(anonymous(), id));
    ASSERT_TRUE(comments) << outcome(comments);
    ASSERT_EQ(comments->size(), 1U);
    // The whole record is compared, so the list must return the comment exactly as the posting
    // call did.
    EXPECT_EQ((*comments)[0], *posted);
}

TEST_F(PackageRegistryTest, OnlyTheOwnerYanksAndDeletesAndOnlyAYankedVersionGoes) {
    const std::string own = registry_.publish("ann", "tools", {.version = "1.0.0"});
    const std::string others = registry_.publish("bo", "mapper", {.version = "1.0.0"});
    // The version exists and is visible to ann, so it is ownership that stops her.
    EXPECT_THAT(outcome(await_now(
                    packages_set_version_yanked(client(), others, "1.0.0", VersionYank::Yank))),
                ::testing::HasSubstr("Permission denied"));
    // Deleting needs a yank first, even for the owner. The expected text is built from the error
    // type, so a change of wording does not break this check.
    EXPECT_EQ(outcome(await_now(packages_delete_version(client(), own, "1.0.0"))),
              cloud_api::cloud_error_text({cloud_api::CloudError::VersionNotYanked{}}));
    // The answer is the package's updated version list, so the new state can be read without
    // another call.
    auto yanked = await_now(packages_set_version_yanked(client(), own, "1.0.0", VersionYank::Yank));
    ASSERT_TRUE(yanked) << outcome(yanked);
    ASSERT_EQ(yanked->size(), 1U);
    EXPECT_TRUE((*yanked)[0].yanked);
    EXPECT_EQ(outcome(await_now(packages_delete_version(client(), own, "1.0.0"))), "ok");
    auto listed = await_now(packages_list_versions_request(anonymous(), own));
    ASSERT_TRUE(listed) << outcome(listed);
    // A deleted version stays in the list with its flag set, although it can no longer be
    // resolved.
    EXPECT_TRUE((*listed)[0].deleted);
    EXPECT_EQ(outcome(await_now(packages_resolve(anonymous(), "ann", "tools", "1.0.0"))),
              "Not found or no access");
    // Comes last because it makes the version list call answer with status 500, which would break
    // the listing checked above.
    registry_.fail_version_lists();
    EXPECT_THAT(outcome(await_now(packages_list_versions_request(anonymous(), own))),
                ::testing::HasSubstr("500"));
}

} // namespace
} // namespace tarvex_cloud::packages::client
