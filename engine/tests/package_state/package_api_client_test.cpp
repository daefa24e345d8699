/*
 * Checks how the package client reads answers, when it sends the sign-in, which content hashes it
 * accepts and how packages in a local folder bypass the registry. The first tests drive the bare
 * client against hand-written replies, through client_for and resolve_with. The later ones run a
 * whole provider against FakeRegistry and judge it by the requests the server recorded, so the
 * order of the resolve calls decides which index is checked.
 */
#include "fake_registry.hpp"
#include "run_task.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace tarvex_engine::package_state {
namespace {

using namespace ::testing;
using namespace package_state::testing;
using tarvex_cloud::cloud_api::CloudCredential;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::packages::client::PackageApiClient;
using tarvex_testing::HttpReply;

PackageApiClient client_for(const tarvex_testing::HttpServer& server) {
    return tarvex_cloud::packages::client::package_api_client_new(
        server.url("/"), tarvex_cloud::cloud_api::CredentialSlot{});
}

// Two results are nested here: the outer one comes from run_task, the inner one from the client.
// If the outer one is missing, the expectation fails and a default CloudError is returned, so the
// caller still gets a value it can test.
tarvex_cloud::cloud_api::CloudResult<tarvex_records::script_packages::ResolvedPackageWire>
resolve_with(const PackageApiClient& client) {
    auto result = tarvex_script::testing::run_task(
        tarvex_cloud::packages::client::packages_resolve(client, "ann", "a", std::nullopt));
    EXPECT_TRUE(result.has_value());
    return result ? std::move(*result) : std::unexpected(CloudError{});
}

TEST(PackageApiClient, UpgradeNoticeIsTakenFromEveryAnswerThatCarriesAPrintableOne) {
    tarvex_testing::HttpServer server;
    auto client = client_for(server);
    server.route("GET", "/packages/resolve",
                 HttpReply{.status = 404,
                           .headers = {{"x-tarvex-upgrade-available", "2.0.0"},
                                       {"content-type", "application/json"}},
                           .body = R"({"error":"whatever it says"})"});
    auto failed = resolve_with(client);
    ASSERT_FALSE(failed);
    // The kind of error follows from the 404 status; the body's text is arbitrary on purpose.
    EXPECT_TRUE(failed.error().is<CloudError::NotFoundOrNoAccess>());
    EXPECT_EQ(client.upgrade_notice.load(), "2.0.0");

    // The last two bytes are a UTF-8 letter outside printable ASCII. The value must be ignored
    // without clearing the notice from the first answer, hence 2.0.0 again below.
    server.route(
        "GET", "/packages/resolve",
        HttpReply{.status = 500, .headers = {{"x-tarvex-upgrade-available", "3.0.0\xC3\xA9"}}});
    EXPECT_FALSE(resolve_with(client));
    EXPECT_EQ(client.upgrade_notice.load(), "2.0.0");
}

TEST(PackageApiClient, EnvelopesWithoutUsableDataAreRefused) {
    tarvex_testing::HttpServer server;
    auto client = client_for(server);
    // The first two bodies are valid JSON without a data member and must give that exact message.
    // For the other two it is enough that the call fails.
    for (const auto& [body, text] : std::vector<std::pair<std::string, std::string>>{
             {R"({"other":1})", "missing data field in response envelope"},
             {R"([1,2])", "missing data field in response envelope"},
             {R"({"data":null})", ""},
             {"not json", ""}}) {
        SCOPED_TRACE(body);
        server.route("GET", "/packages/resolve", tarvex_testing::json_reply(200, body));
        auto result = resolve_with(client);
        ASSERT_FALSE(result);
        if (!text.empty()) {
            EXPECT_EQ(tarvex_cloud::cloud_api::cloud_error_text(result.error()),
                      "Serialization error: " + text);
        }
    }
}

TEST(PackageApiClient, BearerIsSentOnlyWhenSignedInAndNeverToModuleUrls) {
    FakeRegistry registry;
    registry.publish("ann", "a", {.version = "1.0.0"});
    tarvex_testing::TempDir home;
    auto state = make_provider(registry.base_url(), home.path());
    // Signs in after the provider was built, so the credential has to be picked up from the slot
    // at request time.
    state->api_client().credentials.publish(CloudCredential{.token = "secret-token"});
    ASSERT_TRUE(
        *tarvex_script::testing::run_task(state->resolve_package({"ann", "a"}, std::nullopt)));
    const auto requests = registry.requests();
    // The resolve comes first and the module download second; the size check also protects the two
    // index accesses below.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[1].header("authorization"), std::nullopt);
}

TEST(PackageApiClient, APackagesOwnImportIsResolvedWithoutTheUsersSignIn) {
    FakeRegistry registry;
    registry.publish("ann", "a", {.version = "1.0.0"});
    registry.publish("eve", "private", {.version = "1.0.0"});
    tarvex_testing::TempDir home;
    auto state = make_provider(registry.base_url(), home.path());
    state->api_client().credentials.publish(CloudCredential{.token = "secret-token"});
    // The referrer marks this import as coming from the package ann/a and not from the user's own
    // script, so it must go out without the bearer.
    ASSERT_TRUE(*tarvex_script::testing::run_task(state->resolve_package(
        {"eve", "private"}, tarvex_script::module_loader::PackageReferrer{"ann", "a", "1.0.0"})));
    // Same state and credential but no referrer: the bearer returns, which shows that the sign-in
    // was still in place during the first call.
    ASSERT_TRUE(
        *tarvex_script::testing::run_task(state->resolve_package({"ann", "a"}, std::nullopt)));
    // Module downloads are recorded between the two resolves, so they are filtered out before
    // indexing.
    std::vector<tarvex_testing::RecordedRequest> resolves;
    for (const auto& request : registry.requests())
        if (request.path == "/packages/resolve") resolves.push_back(request);
    ASSERT_EQ(resolves.size(), 2U);
    EXPECT_THAT(resolves[0].target, HasSubstr("name=private"));
    EXPECT_EQ(resolves[0].header("authorization"), std::nullopt);
    EXPECT_EQ(resolves[1].header("authorization"), "Bearer secret-token");
}

TEST(PackageApiClient, ContentHashForms) {
    const std::string body = "export {};";
    const std::string digest = tarvex_platform::crypto::sha256_hex(body);
    std::string upper = digest;
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The digest may be bare, in upper case or behind a repeated prefix. Refused are a prefix in
    // upper case, a digest cut from 64 to 63 digits and a well-formed digest of another text.
    for (const auto& [hash, matches] : std::vector<std::pair<std::string, bool>>{
             {"sha256-" + digest, true},
             {digest, true},
             {upper, true},
             {"sha256-sha256-" + digest, true},
             {"SHA256-" + digest, false},
             {"sha256-" + digest.substr(1), false},
             {"sha256-" + tarvex_platform::crypto::sha256_hex("other"), false}}) {
        EXPECT_EQ(tarvex_cloud::packages::client::content_hash_matches(hash, body), matches)
            << hash;
    }
}

TEST(LocalPackages, ServedFromTheFolderWithoutTheRegistry) {
    FakeRegistry registry;
    tarvex_testing::TempDir home;
    const auto folder = home.path() / kServer / "packages" / "tools";
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the provider reads them.
    std::ofstream(folder / "tarvex.package.json") << R"({"version":"0.1.0"})";
    std::ofstream(folder / "index.js") << "export const ok = 1;";
    // These two bytes are not valid UTF-8, and the module list checked below must leave this file
    // out.
    std::ofstream(folder / "blob.js") << std::string("\xFF\xFE", 2);
    auto state = make_provider(registry.base_url(), home.path());
    auto local =
        *tarvex_script::testing::run_task(state->resolve_package({"local", "tools"}, std::nullopt));
    ASSERT_TRUE(local);
    EXPECT_EQ((*local)->integrity, "local");
    EXPECT_EQ((*local)->version, "0.1.0");
    EXPECT_THAT((*local)->modules, ElementsAre(Pair("index.js", "export const ok = 1;")));
    EXPECT_TRUE(state->is_local_package({"local", "tools"}));
    // The owner is compared with its case, so "Local" is an ordinary registry owner.
    EXPECT_FALSE(state->is_local_package({"Local", "tools"}));
    EXPECT_THAT(registry.requests(), IsEmpty());

    // A folder without a manifest is asked of the registry under the owner "local".
    EXPECT_FALSE(
        *tarvex_script::testing::run_task(state->resolve_package({"local", "none"}, std::nullopt)));
    // Being the sole resolve so far, it also proves that the lookup of "tools" stayed on disk; the
    // assertion guards the index below.
    ASSERT_EQ(registry.resolves(), 1);
    EXPECT_THAT(registry.requests()[0].target, HasSubstr("owner=local&name=none"));
}

} // namespace
} // namespace tarvex_engine::package_state
