/*
 * Checks the registry client calls one by one against a server that is told which request to
 * expect and what to answer. A test registers the expectation first, then makes the call, and at
 * the end requires the server's fault list to be empty. The calls' results are reduced to text,
 * "ok" or the error message, so that different result types fit one table. Further tests cover
 * signed-out use, rejected ids and versions, and damaged lists.
 */
#include "packages/client/registry_calls.hpp"

#include "cloud_api/await_now.hpp"
#include "cloud_api/contract_server.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvex_cloud::packages::client {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::ContractServer;
using cloud_api::testing::envelope;
using cloud_api::testing::outcome;
using tarvex_testing::json_reply;

// The canonical form, lower case with hyphens. Paths are expected in this form whatever form the
// caller passes.
constexpr std::string_view kPackage = "67e55044-10b1-426f-9247-bb680e5fe0c8";
// Matches the token the fixture's slot starts with.
constexpr std::string_view kBearer = "Bearer tok";
// Has no description and no rating. Calls that read it must succeed, so such fields are optional
// in an answer.
const std::string kDetail =
    R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","owner_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
    R"("name":"maps","created_at":"2026-01-02T03:04:05Z","updated_at":"2026-01-02T03:04:05Z"})";
const std::string kGrant =
    R"({"id":"0f4a2b3c-0000-4000-8000-00000000abcd","created_at":"2026-01-02T03:04:05Z"})";
const std::string kVersion = R"({"version":"1.0.0","published_at":"2026-01-02T03:04:05Z"})";
const std::string kComment =
    R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","user_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
    R"("body":"nice","created_at":"2026-01-02T03:04:05Z"})";

class RegistryCallsTest : public ::testing::Test {
protected:
    PackageApiClient client() const { return package_api_client_new(contract_.base_url(), slot_); }

    ContractServer contract_;
    // Signed in from the start; the signed-out test empties it before its calls.
    cloud_api::CredentialSlot slot_{cloud_api::CloudCredential{"tok"}};
};

// One row per call: the request that must go out, the canned answer and the call itself. A new
// registry call is covered by adding a row.
TEST_F(RegistryCallsTest, EachCallSendsItsRequestAndReadsItsAnswer) {
    struct Case {
        const char* name;
        // In order: method, path, body, authorization and reply. An absent body or authorization
        // is written as nullopt.
        ContractServer::Expected expected;
        std::function<std::string(PackageApiClient)> call;
    };
    // The same id as kPackage in upper case, while the expected path has the lower-case form.
    const std::string upper_id = "67E55044-10B1-426F-9247-BB680E5FE0C8";
    const std::string base = "/packages/" + std::string(kPackage);
    const Case cases[] = {
        {"list mine",
         {"GET", "/packages/mine", std::nullopt, std::string(kBearer),
          json_reply(200, envelope("[" + kDetail + "," + kDetail + "]"))},
         [](PackageApiClient c) { return outcome(await_now(packages_list_mine(c))); }},
        {"shared with me",
         {"GET", "/packages/shared-with-me", std::nullopt, std::string(kBearer),
          json_reply(200, envelope("[]"))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_list_request(c, "/packages/shared-with-me")));
         }},
        {"detail, id written canonically",
         {"GET", base, std::nullopt, std::string(kBearer), json_reply(200, envelope(kDetail))},
         [&](PackageApiClient c) { return outcome(await_now(packages_get_detail(c, upper_id))); }},
        {"update with nothing set",
         {"PATCH", base, "{}", std::string(kBearer), json_reply(200, envelope(kDetail))},
         [](PackageApiClient c) {
             // With no field set, an empty object is still sent; the call is not skipped.
             return outcome(await_now(packages_update(c, std::string(kPackage), {})));
         }},
        {"update with an empty description",
         {"PATCH", base, R"({"description":""})", std::string(kBearer),
          json_reply(200, envelope(kDetail))},
         [](PackageApiClient c) {
             // An empty description is a value and is sent, so a description can be cleared. It
             // differs from the row above, where the field is unset.
             return outcome(
                 await_now(packages_update(c, std::string(kPackage), {.description = ""})));
         }},
        {"make private",
         {"PATCH", base, R"({"is_public":false})", std::string(kBearer),
          json_reply(200, envelope(kDetail))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_update(c, std::string(kPackage),
                                                      {.visibility = PackageVisibility::Private})));
         }},
        {"rate",
         {"PUT", base + "/rating", R"({"stars":3})", std::string(kBearer),
          json_reply(200, envelope(kDetail))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_rate(c, std::string(kPackage), 3)));
         }},
        {"rate negative",
         {"PUT", base + "/rating", R"({"stars":-2})", std::string(kBearer),
          json_reply(200, envelope(kDetail))},
         [](PackageApiClient c) {
             // The number is passed on as given, so judging its range is left to the registry.
             return outcome(await_now(packages_rate(c, std::string(kPackage), -2)));
         }},
        {"versions",
         {"GET", base + "/versions", std::nullopt, std::string(kBearer),
          json_reply(200, envelope("[" + kVersion + "]"))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_list_versions_request(c, std::string(kPackage))));
         }},
        {"yank",
         {"PATCH", base + "/versions/1.0.0", R"({"yanked":true})", std::string(kBearer),
          json_reply(200, envelope("[" + kVersion + "]"))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_set_version_yanked(c, std::string(kPackage), "1.0.0",
                                                                  VersionYank::Yank)));
         }},
        {"delete a version",
         {"DELETE", base + "/versions/1.0.0", std::nullopt, std::string(kBearer),
          tarvex_testing::HttpReply{.status = 204}},
         [](PackageApiClient c) {
             // The answer is 204 without a body, so this call must not require an envelope.
             return outcome(await_now(packages_delete_version(c, std::string(kPackage), "1.0.0")));
         }},
        {"a version not yanked",
         {"DELETE", base + "/versions/2.0.0", std::nullopt, std::string(kBearer),
          json_reply(409, R"({"error":"version_not_yanked"})")},
         [](PackageApiClient c) {
             // The one row whose answer is an error. The code in the 409 body must come back as a
             // sentence for the user.
             return outcome(await_now(packages_delete_version(c, std::string(kPackage), "2.0.0")));
         }},
        {"grants",
         {"GET", base + "/grants", std::nullopt, std::string(kBearer),
          json_reply(200, envelope("[" + kGrant + "]"))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_list_grants_request(c, std::string(kPackage))));
         }},
        {"share with a friend",
         {"POST", base + "/grants", R"({"grantee_id":"0f4a2b3c-0000-4000-8000-00000000abcd"})",
          std::string(kBearer), json_reply(200, envelope("[" + kGrant + "]"))},
         [](PackageApiClient c) {
             // Given without hyphens and in upper case, and sent in canonical form.
             return outcome(await_now(packages_share_with(
                 c, std::string(kPackage),
                 tarvex_platform::uuid::parse_uuid("0F4A2B3C00004000800000000000ABCD").value())));
         }},
        {"take a grant back",
         {"DELETE", base + "/grants/0f4a2b3c-0000-4000-8000-00000000abcd", std::nullopt,
          std::string(kBearer), json_reply(200, envelope("[]"))},
         [](PackageApiClient c) {
             // The braces must not reach the path; the id is rewritten in canonical form first.
             return outcome(await_now(packages_revoke_grant(
                 c, std::string(kPackage), "{0f4a2b3c-0000-4000-8000-00000000abcd}")));
         }},
        {"create",
         {"POST", "/packages", R"({"name":"maps","description":"Maps \"and\" more"})",
          std::string(kBearer), json_reply(201, envelope(kDetail))},
         [](PackageApiClient c) {
             // The quotes in the description must arrive escaped in the JSON body.
             return outcome(await_now(packages_create(c, "maps", "Maps \"and\" more")));
         }},
        {"comments",
         {"GET", base + "/comments", std::nullopt, std::string(kBearer),
          json_reply(200, envelope("[" + kComment + "]"))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_list_comments(c, std::string(kPackage))));
         }},
        {"post a comment",
         {"POST", base + "/comments", R"({"body":"nice"})", std::string(kBearer),
          json_reply(201, envelope(kComment))},
         [](PackageApiClient c) {
             return outcome(await_now(packages_post_comment(c, std::string(kPackage), "nice")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the call, which runs to its end on the next line.
        contract_.expect(c.expected);
        const std::string result = c.call(client());
        // The row with status 409 expects the sentence, all others "ok".
        EXPECT_EQ(result,
                  c.expected.reply.status == 409 ? "Yank this version before deleting it" : "ok");
    }
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

// Reading a package and its versions works without an account. The other calls tried here fail on
// this side, before a request is made.
TEST_F(RegistryCallsTest, SignedOutOnlyTheOpenCallsGoOutAndWithoutAuthorization) {
    slot_.publish(std::nullopt);
    const std::string base = "/packages/" + std::string(kPackage);
    // The second nullopt demands that no authorization is sent.
    contract_.expect({"GET", base, std::nullopt, std::nullopt, json_reply(200, envelope(kDetail))});
    contract_.expect(
        {"GET", base + "/versions", std::nullopt, std::nullopt, json_reply(200, envelope("[]"))});
    EXPECT_EQ(outcome(await_now(packages_get_detail(client(), std::string(kPackage)))), "ok");
    EXPECT_EQ(outcome(await_now(packages_list_versions_request(client(), std::string(kPackage)))),
              "ok");
    const std::string not_signed_in = "Not signed in: no credential configured";
    EXPECT_EQ(outcome(await_now(packages_list_mine(client()))), not_signed_in);
    EXPECT_EQ(outcome(await_now(packages_update(client(), std::string(kPackage), {}))),
              not_signed_in);
    EXPECT_EQ(outcome(await_now(packages_rate(client(), std::string(kPackage), 5))), not_signed_in);
    EXPECT_EQ(outcome(await_now(packages_list_grants_request(client(), std::string(kPackage)))),
              not_signed_in);
    // Only the two open calls arrived, so the refusals did not come from the server.
    EXPECT_EQ(contract_.requests(), 2U);
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

// Ids and versions become parts of a URL path, so a bad one could address something else. Ids must
// parse as UUIDs. Versions are percent-encoded, except for the few that encoding cannot help.
TEST_F(RegistryCallsTest, BadIdsAndVersionsSendNothingAndVersionsStayOneSegment) {
    // The last one starts with a valid id, but its tail would add a path segment.
    for (const std::string_view id : {"", "not-an-id", "67e55044-10b1-426f-9247-bb680e5fe0c8/x"}) {
        SCOPED_TRACE(id);
        const auto detail = await_now(packages_get_detail(client(), std::string(id)));
        ASSERT_FALSE(detail);
        EXPECT_TRUE(detail.error().is<cloud_api::CloudError::InvalidInput>());
    }
    // An empty version would leave the path ending at the version list. "." and ".." contain
    // nothing to encode, and URL handling may resolve them away as dot segments, so they are
    // refused.
    for (const std::string_view version : {"", ".", ".."}) {
        SCOPED_TRACE(version);
        const auto deleted = await_now(
            packages_delete_version(client(), std::string(kPackage), std::string(version)));
        ASSERT_FALSE(deleted);
        EXPECT_TRUE(deleted.error().is<cloud_api::CloudError::InvalidInput>());
    }
    EXPECT_EQ(contract_.requests(), 0U);

    const std::string base = "/packages/" + std::string(kPackage) + "/versions/";
    struct Case {
        std::string_view version;
        std::string_view segment;
    };
    // The percent sign is encoded too: "%2F" becomes "%252F", so decoding it once gives the
    // version back and not a slash. Dots inside a longer version are harmless and stay as they
    // are, as in "a..b".
    const Case cases[] = {{"1.0/2", "1.0%2F2"}, {"1?x", "1%3Fx"},     {"1#x", "1%23x"},
                          {"%2F", "%252F"},     {"../up", "..%2Fup"}, {"a..b", "a..b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        contract_.expect({"DELETE", base + std::string(c.segment), std::nullopt,
                          std::string(kBearer), tarvex_testing::HttpReply{.status = 204}});
        EXPECT_EQ(outcome(await_now(packages_delete_version(client(), std::string(kPackage),
                                                            std::string(c.version)))),
                  "ok");
    }
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

// One unreadable item fails the whole list, so a caller never takes a shortened list for a
// complete one.
TEST_F(RegistryCallsTest, ListsAreWholeOrNothing) {
    // Two good entries followed by one that has only a name.
    contract_.expect(
        {"GET", "/packages/mine", std::nullopt, std::string(kBearer),
         json_reply(200, envelope("[" + kDetail + "," + kDetail + R"(,{"name":"x"}])"))});
    const auto listed = await_now(packages_list_mine(client()));
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().is<cloud_api::CloudError::Serialization>());
    // Null data is an error as well, not an empty list.
    contract_.expect({"GET", "/packages/mine", std::nullopt, std::string(kBearer),
                      json_reply(200, R"({"data":null})")});
    EXPECT_FALSE(await_now(packages_list_mine(client())));
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

} // namespace
} // namespace tarvex_cloud::packages::client
