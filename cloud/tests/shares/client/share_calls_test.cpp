/*
 * Runs the share, preview and secret-mark calls against a local contract server. Each step first
 * tells the server which request to expect and what to answer, then awaits one call and checks its
 * outcome as text or its value. The order matters: an expectation has to be in place before the
 * call that meets it. Each test ends by asking the server for its faults, so a wrong method, path,
 * body or bearer shows there even when the answer itself was read well.
 */
#include "shares/client/share_calls.hpp"

#include "cloud_api/await_now.hpp"
#include "cloud_api/contract_server.hpp"
#include "shares/client/secret_mark_calls.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_cloud::shares::client {
namespace {

using cloud_api::testing::await_now;
using cloud_api::testing::ContractServer;
using cloud_api::testing::envelope;
using cloud_api::testing::outcome;
using tarvex_testing::json_reply;

// Only for well-formed literals: `value()` throws on anything else, and for the constants below
// that happens while the program starts, before a test runs.
records::Uuid uuid(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

// Written in upper case on purpose of the comparison: the expected paths and bodies hold the same
// ids in lower case, so a call that passed the text through unchanged would not match.
const records::Uuid kArea = uuid("67E55044-10B1-426F-9247-BB680E5FE0C8");
const records::Uuid kGrant = uuid("0F4A2B3C-0000-4000-8000-00000000ABCD");
constexpr std::string_view kAreaPath = "/areas/67e55044-10b1-426f-9247-bb680e5fe0c8";
constexpr std::string_view kBearer = "Bearer tok";
// Left without its closing brace, so that a test can end the object with "}" or first add members
// such as `depth`.
const std::string kGrantJson =
    R"({"id":"0f4a2b3c-0000-4000-8000-00000000abcd","owner_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
    R"("grantor_id":"0f4a2b3c-0000-4000-8000-00000000abcd","grantee_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
    R"("area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","can_edit":false,"can_reshare":true,)"
    R"("can_copy":false,"include_secrets":false,"created_at":"2026-01-02T03:04:05Z",)"
    R"("updated_at":"2026-01-02T03:04:05Z")";

class ShareCallsTest : public ::testing::Test {
protected:
    // Makes a new client for each call, all over the fixture's one slot; a credential published to
    // the slot in mid-test therefore counts for the calls after it.
    cloud_api::CloudApiClient client() const {
        return cloud_api::cloud_api_client_new(contract_.base_url(), slot_);
    }

    ContractServer contract_;
    cloud_api::CredentialSlot slot_{cloud_api::CloudCredential{"tok"}};
};

TEST_F(ShareCallsTest, EachCallSendsItsRequestAndReadsItsAnswer) {
    const std::string grant = kGrantJson + "}";
    contract_.expect({"POST", "/shares",
                      R"({"grantee_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
                      R"("scope":{"atlas_id":"67e55044-10b1-426f-9247-bb680e5fe0c8"},)"
                      R"("can_edit":false,"can_reshare":true,"can_copy":false,)"
                      R"("include_secrets":true,"can_admin":false,"host_hints":["mud.example"]})",
                      std::string(kBearer), json_reply(201, envelope(grant))});
    // `can_edit` and `can_copy` are not set here, yet the expected body carries them as false, as
    // it does `can_admin`; `host_hints` is there because it is set.
    EXPECT_EQ(outcome(await_now(shares_create_grant(
                  client(), {.grantee_id = kGrant,
                             .scope = records::AtlasScope{kArea},
                             .can_reshare = true,
                             .include_secrets = true,
                             .host_hints = std::vector<std::string>{"mud.example"}}))),
              "ok");

    // An update sends only the members that are set, so a lone `can_reshare` of false gives a body
    // of one member.
    contract_.expect({"PATCH", "/shares/0f4a2b3c-0000-4000-8000-00000000abcd",
                      R"({"can_reshare":false})", std::string(kBearer),
                      json_reply(200, envelope(grant))});
    EXPECT_EQ(outcome(await_now(shares_update_grant(client(), kGrant, {.can_reshare = false}))),
              "ok");

    // The body "?" is not JSON and the outcome is still "ok": for a revoke the status 200 is
    // enough.
    contract_.expect({"DELETE", "/shares/0f4a2b3c-0000-4000-8000-00000000abcd", std::nullopt,
                      std::string(kBearer), tarvex_testing::HttpReply{.status = 200, .body = "?"}});
    EXPECT_EQ(outcome(await_now(shares_revoke(client(), kGrant))), "ok");

    // Closes the grant with the `depth` a tree node needs and an unknown member `x`, which the
    // reader must pass over.
    contract_.expect({"GET", std::string(kAreaPath) + "/shares", std::nullopt, std::string(kBearer),
                      json_reply(200, envelope("[" + kGrantJson + R"(,"depth":1,"x":2}])"))});
    auto tree = await_now(shares_grant_tree(client(), kArea));
    // An assertion that stops the test, since the lines below dereference `tree` and index its
    // first element.
    ASSERT_TRUE(tree) << cloud_api::cloud_error_text(tree.error());
    ASSERT_EQ(tree->size(), 1U);
    EXPECT_EQ((*tree)[0].depth, 1);
    EXPECT_TRUE((*tree)[0].grant.can_reshare);

    contract_.expect({"GET", "/shares?direction=received", std::nullopt, std::string(kBearer),
                      json_reply(200, envelope("[]"))});
    EXPECT_EQ(outcome(await_now(shares_list(client(), records::ShareDirection::Received))), "ok");
    // The same grant without `depth`: rows of a list need it as tree nodes do, so the call fails
    // although the status is 200.
    contract_.expect({"GET", "/shares?direction=given", std::nullopt, std::string(kBearer),
                      json_reply(200, envelope("[" + kGrantJson + "}]"))});
    EXPECT_EQ(outcome(await_now(shares_list(client(), records::ShareDirection::Given))),
              "Serialization error: missing field `depth`");
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

TEST_F(ShareCallsTest, APreviewNamesItsAudienceAndMayShowNothing) {
    const std::string preview = std::string(kAreaPath) + "/preview";
    // `LeastPrivileged` adds no query to the path. A `data` of null is a success that holds no
    // preview, so the result and the optional inside it are checked apart.
    contract_.expect(
        {"GET", preview, std::nullopt, std::string(kBearer), json_reply(200, R"({"data":null})")});
    auto nothing = await_now(areas_preview(client(), kArea, records::LeastPrivileged{}));
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->has_value());
    // A grant audience goes out as `share_id` and a user audience, further down, as `as_user`. An
    // array in place of the preview is an error, not an empty preview.
    contract_.expect({"GET", preview + "?share_id=0f4a2b3c-0000-4000-8000-00000000abcd",
                      std::nullopt, std::string(kBearer), json_reply(200, R"({"data":[]})")});
    EXPECT_FALSE(await_now(areas_preview(client(), kArea, records::GrantAudience{kGrant})));
    contract_.expect({"GET", preview + "?as_user=0f4a2b3c-0000-4000-8000-00000000abcd",
                      std::nullopt, std::string(kBearer), json_reply(404, "{}")});
    EXPECT_EQ(outcome(await_now(areas_preview(client(), kArea, records::UserAudience{kGrant}))),
              "Not found or no access");
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

TEST_F(ShareCallsTest, SecretMarksSendEveryListAndReadTheCounts) {
    // One entity comes as an object and one as an array, so a single answer covers both forms.
    contract_.expect({"GET", std::string(kAreaPath) + "/secrets", std::nullopt,
                      std::string(kBearer),
                      json_reply(200, envelope(R"([{"kind":"room","room_number":12},["label",)"
                                               R"("0f4a2b3c-0000-4000-8000-00000000abcd"]])"))});
    auto listed = await_now(secret_entities_list(client(), kArea));
    ASSERT_TRUE(listed) << cloud_api::cloud_error_text(listed.error());
    ASSERT_EQ(listed->size(), 2U);
    EXPECT_EQ((*listed)[1].kind, records::SecretEntityKind::Label);

    // Only `rooms` is filled, but the other five lists must be sent too, as empty arrays.
    contract_.expect({"POST", std::string(kAreaPath) + "/secret-marks",
                      R"({"secret":true,"rooms":[12],"exits":[],"labels":[],"shapes":[],)"
                      R"("room_properties":[],"area_properties":[]})",
                      std::string(kBearer),
                      json_reply(200, envelope(R"({"rooms":1,"exits":0,"labels":0,"shapes":0,)"
                                               R"("room_properties":0,"area_properties":0})"))});
    auto marked = await_now(secret_marks_set(client(), kArea, {.secret = true, .rooms = {12}}));
    ASSERT_TRUE(marked) << cloud_api::cloud_error_text(marked.error());
    EXPECT_EQ(marked->rooms, 1U);

    // From here on the slot holds no credential, and both kinds of call must fail before they send
    // anything.
    slot_.publish(std::nullopt);
    EXPECT_EQ(outcome(await_now(secret_entities_list(client(), kArea))),
              "Not signed in: no credential configured");
    EXPECT_EQ(outcome(await_now(shares_revoke(client(), kGrant))),
              "Not signed in: no credential configured");
    // Two requests are the GET and the POST above; a third would mean that a call without a
    // credential had reached the server.
    EXPECT_EQ(contract_.requests(), 2U);
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

} // namespace
} // namespace tarvex_cloud::shares::client
