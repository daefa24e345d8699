/*
 * Drives the account coroutines against a contract server and compares both the requests they send
 * and the results they return. A test queues the expected request together with its reply, awaits
 * one call, then checks the outcome, so an expectation must be queued before the call that meets
 * it. Each test ends by comparing the server's faults with an empty list, since a call's outcome
 * alone need not show that its request was wrong. The clients are built per call and read their
 * credential from the fixture's slot.
 */
#include "cloud_api/account_client.hpp"

#include "cloud_api/await_now.hpp"
#include "cloud_api/contract_server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::cloud_api {
namespace {

using tarvex_testing::json_reply;
using testing::await_now;
using testing::ContractServer;
using testing::envelope;
using testing::outcome;

// Meant for literals in this test: the text must be a valid UUID, as value() offers no fallback.
Uuid call_uuid(std::string_view text) { return tarvex_platform::uuid::parse_uuid(text).value(); }

// The three ids are spelled out again in the JSON constants and request paths below, so a changed
// digit here must be changed there as well.
const Uuid kMine = call_uuid("11111111-1111-4111-8111-111111111111");
const Uuid kOther = call_uuid("22222222-2222-4222-8222-222222222222");
const Uuid kThird = call_uuid("33333333-3333-4333-8333-333333333333");
// Must carry the same token as the fixture's slot_, or the authorised expectations no longer
// match.
constexpr std::string_view kBearer = "Bearer tok";
constexpr std::string_view kProfileJson =
    R"({"id":"11111111-1111-4111-8111-111111111111","email":"a@b.c",)"
    R"("created_at":"2026-01-02T03:04:05Z"})";
// A transfer with the id kThird, from kMine to kOther, matching the ids the offer test passes.
constexpr std::string_view kTransferJson =
    R"({"id":"33333333-3333-4333-8333-333333333333","subject_kind":"area",)"
    R"("from_user_id":"11111111-1111-4111-8111-111111111111",)"
    R"("to_user_id":"22222222-2222-4222-8222-222222222222","status":"pending",)"
    R"("created_at":"2026-01-02T03:04:05Z"})";

// One session record, used both as the refresh reply and as an entry of the session list.
std::string session_json(const Uuid& id) {
    return R"({"id":")" + tarvex_platform::uuid::format_uuid(id) +
           R"(","created_at":"2026-01-02T03:04:05Z","expires_at":"2026-02-02T03:04:05Z"})";
}

std::string sessions_path(const Uuid& id) {
    return "/me/sessions/" + tarvex_platform::uuid::format_uuid(id);
}

// An object with nothing in it, for calls that look at success alone and take no data from the
// reply.
tarvex_testing::HttpReply ok_reply() { return json_reply(200, "{}"); }

class AccountClientTest : public ::testing::Test {
protected:
    // Builds a new client for each use but always over slot_, so a test signs in or out by
    // publishing to the slot, with no client to rebuild.
    CloudApiClient client() const { return cloud_api_client_new(contract_.base_url(), slot_); }

    // Expects one authorised request.
    void expect(std::string method, std::string target, std::optional<std::string> body,
                tarvex_testing::HttpReply reply) {
        // The fields are method, target, body, authorization and reply. Tests that expect no
        // credential call contract_.expect directly with an empty fourth field.
        contract_.expect({std::move(method), std::move(target), std::move(body),
                          std::string(kBearer), std::move(reply)});
    }

    ContractServer contract_;
    CredentialSlot slot_{CloudCredential{"tok"}};
};

TEST_F(AccountClientTest, TheAccountCallsSendTheirRequests) {
    // Signed in, yet sign-in, verification and health carry no credential.
    contract_.expect({"POST", "/auth/login", R"({"email":""})", std::nullopt, ok_reply()});
    // An empty address is sent as it is; the client leaves judging it to the service.
    EXPECT_EQ(outcome(await_now(cloud_login(client(), ""))), "ok");
    contract_.expect({"POST", "/auth/verify-email", R"({"email":"a@b.c","code":"123456"})",
                      std::nullopt,
                      json_reply(200, envelope(R"({"session_token":"new","needs_nickname":true,)"
                                               R"("user":)" +
                                               std::string(kProfileJson) + "}"))});
    auto verified = await_now(auth_verify_email(client(), "a@b.c", "123456"));
    ASSERT_TRUE(verified) << cloud_error_text(verified.error());
    EXPECT_EQ(verified->session_token, "new");
    EXPECT_TRUE(verified->needs_nickname);
    contract_.expect(
        {"GET", "/health", std::nullopt, std::nullopt, tarvex_testing::HttpReply{.status = 204}});
    // A 204 without a body counts as healthy, so the check must not try to parse a reply.
    EXPECT_EQ(outcome(await_now(health_check(client()))), "ok");

    expect("POST", "/auth/refresh", std::nullopt, json_reply(200, envelope(session_json(kMine))));
    auto refreshed = await_now(auth_refresh(client()));
    ASSERT_TRUE(refreshed) << cloud_error_text(refreshed.error());
    EXPECT_EQ(refreshed->id, kMine);
    // The reply has status 200 and no body at all, which logout must accept.
    expect("POST", "/auth/logout", std::nullopt, tarvex_testing::HttpReply{.status = 200});
    EXPECT_EQ(outcome(await_now(auth_logout(client()))), "ok");

    expect("GET", "/me", std::nullopt, json_reply(200, envelope(kProfileJson)));
    auto me = await_now(me_fetch(client()));
    ASSERT_TRUE(me) << cloud_error_text(me.error());
    EXPECT_EQ(me->email, "a@b.c");
    // The status is a success but the data is null, so the failure comes from decoding and names
    // the type that was expected.
    expect("PATCH", "/me", R"({"nickname":"Zed"})", json_reply(200, R"({"data":null})"));
    EXPECT_EQ(outcome(await_now(me_save_nickname(client(), "Zed"))),
              "Serialization error: invalid type: null, expected struct UserProfile");

    expect("GET", "/me/sessions", std::nullopt,
           json_reply(200, envelope("[" + session_json(kMine) + "]")));
    auto sessions = await_now(sessions_list(client()));
    ASSERT_TRUE(sessions) << cloud_error_text(sessions.error());
    EXPECT_EQ(sessions->size(), 1U);
    expect("DELETE", sessions_path(kOther), std::nullopt, ok_reply());
    EXPECT_EQ(outcome(await_now(session_revoke(client(), kOther))), "ok");

    expect("GET", "/me/api-keys", std::nullopt, json_reply(200, envelope("[]")));
    EXPECT_EQ(outcome(await_now(api_keys_list(client()))), "ok");
    // Creation answers 201, which is taken as success just like 200. The full key is read from
    // this reply.
    expect("POST", "/me/api-keys", std::nullopt,
           json_reply(201, envelope(R"({"id":"22222222-2222-4222-8222-222222222222",)"
                                    R"("api_key":"tvx_secret","key_suffix":"cret",)"
                                    R"("created_at":"2026-01-02T03:04:05Z"})")));
    auto key = await_now(api_key_create(client()));
    ASSERT_TRUE(key) << cloud_error_text(key.error());
    EXPECT_EQ(key->api_key, "tvx_secret");
    expect("DELETE", "/me/api-keys/22222222-2222-4222-8222-222222222222", std::nullopt,
           json_reply(404, R"({"error":"gone"})"));
    // The service's text "gone" is dropped for a 404 and the fixed line is shown instead.
    EXPECT_EQ(outcome(await_now(api_key_revoke(client(), kOther))), "Not found or no access");

    expect("GET", "/me/area-prefs", std::nullopt, json_reply(200, envelope("[]")));
    EXPECT_EQ(outcome(await_now(area_prefs_fetch(client()))), "ok");
    // The id in the path has hyphens while the one in the reply has none. Both must parse to the
    // same value for the comparison with kThird to hold.
    expect("PUT", "/me/area-prefs/33333333-3333-4333-8333-333333333333", R"({"disabled":true})",
           json_reply(200, envelope(R"({"area_id":"33333333333343338333333333333333",)"
                                    R"("disabled":true,"updated_at":"2026-01-02T03:04:05Z"})")));
    auto pushed = await_now(area_pref_push(client(), kThird, true));
    ASSERT_TRUE(pushed) << cloud_error_text(pushed.error());
    EXPECT_EQ(pushed->area_id, kThird);
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

TEST_F(AccountClientTest, TheSocialAndTransferCallsSendTheirRequests) {
    expect("GET", "/friends", std::nullopt, json_reply(200, envelope("[]")));
    auto friends = await_now(friends_list(client()));
    ASSERT_TRUE(friends) << cloud_error_text(friends.error());
    // An empty list is a success, whereas the object sent in the next reply, where a list belongs,
    // is a decoding error.
    EXPECT_TRUE(friends->empty());
    expect("GET", "/friends", std::nullopt, json_reply(200, envelope("{}")));
    EXPECT_EQ(outcome(await_now(friends_list(client()))),
              "Serialization error: invalid type: map, expected a sequence");

    expect("GET", "/transfers?direction=received", std::nullopt,
           json_reply(200, envelope("[" + std::string(kTransferJson) + "]")));
    auto received = await_now(transfers_list(client(), TransferDirection::Received));
    ASSERT_TRUE(received) << cloud_error_text(received.error());
    ASSERT_EQ(received->size(), 1U);
    EXPECT_EQ((*received)[0].status, "pending");
    expect("GET", "/transfers?direction=offered", std::nullopt, json_reply(200, envelope("[]")));
    EXPECT_EQ(outcome(await_now(transfers_list(client(), TransferDirection::Offered))), "ok");

    expect("GET", "/users/lookup?nickname=+a+b%26%C3%A9", std::nullopt,
           json_reply(200, envelope(R"(["22222222-2222-4222-8222-222222222222"])")));
    auto found = await_now(users_lookup(client(), " a b&\u00e9"));
    ASSERT_TRUE(found) << cloud_error_text(found.error());
    // The reply gives the user as an array, read in field order: its lone element is the user id,
    // and the nickname that is not there reads as empty.
    EXPECT_EQ(found->user_id, kOther);
    EXPECT_FALSE(found->nickname);
    expect("GET", "/users/lookup?nickname=x", std::nullopt, json_reply(200, R"({"data":null})"));
    // A null user is reported as a decoding error and not as an empty result.
    EXPECT_EQ(outcome(await_now(users_lookup(client(), "x"))),
              "Serialization error: invalid type: null, expected struct UserRef");

    expect("POST", "/areas/33333333-3333-4333-8333-333333333333/transfer",
           R"({"to_user_id":"22222222-2222-4222-8222-222222222222"})",
           json_reply(201, envelope(kTransferJson)));
    // The subject picks the path segment, "areas" here and "atlases" in the next call, while the
    // body stays the same.
    EXPECT_EQ(outcome(await_now(transfer_offer(client(), TransferSubject::Area, kThird, kOther))),
              "ok");
    expect("POST", "/atlases/33333333-3333-4333-8333-333333333333/transfer",
           R"({"to_user_id":"22222222-2222-4222-8222-222222222222"})",
           json_reply(403, R"({"error":"not yours"})"));
    // Unlike the 404 above, a 403 here keeps the service's own text after the prefix.
    EXPECT_EQ(outcome(await_now(transfer_offer(client(), TransferSubject::Atlas, kThird, kOther))),
              "Permission denied: not yours");
    // Accepting sends an empty object as its body, while declining sends no body and cancelling is
    // a DELETE on the transfer itself.
    expect("POST", "/transfers/33333333-3333-4333-8333-333333333333/accept", "{}",
           json_reply(200, envelope(kTransferJson)));
    EXPECT_EQ(outcome(await_now(transfers_accept(client(), kThird))), "ok");
    expect("POST", "/transfers/33333333-3333-4333-8333-333333333333/decline", std::nullopt,
           ok_reply());
    EXPECT_EQ(outcome(await_now(transfers_decline(client(), kThird))), "ok");
    expect("DELETE", "/transfers/33333333-3333-4333-8333-333333333333", std::nullopt, ok_reply());
    EXPECT_EQ(outcome(await_now(transfers_cancel(client(), kThird))), "ok");

    expect("GET", "/friends/requests", std::nullopt,
           json_reply(200, envelope(R"({"incoming":[],"outgoing":[]})")));
    EXPECT_EQ(outcome(await_now(friend_requests_list(client()))), "ok");
    // A friend request is addressed by the other user's id in the path, and unlike accepting a
    // transfer it has no body.
    expect("POST", "/friends/requests/22222222-2222-4222-8222-222222222222/accept", std::nullopt,
           ok_reply());
    EXPECT_EQ(outcome(await_now(friend_requests_accept(client(), kOther))), "ok");
    expect("DELETE", "/friends/requests/22222222-2222-4222-8222-222222222222", std::nullopt,
           ok_reply());
    EXPECT_EQ(outcome(await_now(friend_requests_delete(client(), kOther))), "ok");
    // Sending a request is the one friend call here that puts the user id in the body, as the path
    // names the collection.
    expect("POST", "/friends/requests", R"({"user_id":"22222222-2222-4222-8222-222222222222"})",
           ok_reply());
    EXPECT_EQ(outcome(await_now(friend_requests_send(client(), kOther))), "ok");
    expect("DELETE", "/friends/22222222-2222-4222-8222-222222222222", std::nullopt, ok_reply());
    EXPECT_EQ(outcome(await_now(friends_remove(client(), kOther))), "ok");
    expect("GET", "/blocks", std::nullopt, json_reply(200, envelope("[]")));
    EXPECT_EQ(outcome(await_now(blocks_list(client()))), "ok");
    // Blocking is a PUT and unblocking a DELETE on the same path, both without a body.
    expect("PUT", "/blocks/22222222-2222-4222-8222-222222222222", std::nullopt, ok_reply());
    EXPECT_EQ(outcome(await_now(blocks_add(client(), kOther))), "ok");
    expect("DELETE", "/blocks/22222222-2222-4222-8222-222222222222", std::nullopt, ok_reply());
    EXPECT_EQ(outcome(await_now(blocks_remove(client(), kOther))), "ok");

    // Serves both copies below, as those checks concern the request body and not the report.
    const std::string report =
        R"({"atlas_id":"33333333-3333-4333-8333-333333333333","name":"n","copied":[],"skipped":[]})";
    expect("POST", "/atlases/33333333-3333-4333-8333-333333333333/copy", R"({"name":"Mine"})",
           json_reply(200, envelope(report)));
    EXPECT_EQ(outcome(await_now(atlas_copy(client(), kThird, "Mine"))), "ok");
    // Without a name the field is left out altogether, giving "{}" and not a null name.
    expect("POST", "/atlases/33333333-3333-4333-8333-333333333333/copy", "{}",
           json_reply(200, envelope(report)));
    EXPECT_EQ(outcome(await_now(atlas_copy(client(), kThird, std::nullopt))), "ok");
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

TEST_F(AccountClientTest, SignedOutOnlyTheSignInIsSent) {
    // Clears the credential in the shared slot, so the clients built after this line are signed
    // out.
    slot_.publish(std::nullopt);
    const std::string refused = "Not signed in: no credential configured";
    EXPECT_EQ(outcome(await_now(friends_list(client()))), refused);
    EXPECT_EQ(outcome(await_now(transfers_list(client(), TransferDirection::Received))), refused);
    EXPECT_EQ(outcome(await_now(users_lookup(client(), "x"))), refused);
    EXPECT_EQ(outcome(await_now(transfers_accept(client(), kThird))), refused);
    EXPECT_EQ(outcome(await_now(me_fetch(client()))), refused);
    EXPECT_EQ(outcome(await_now(me_save_nickname(client(), "x"))), refused);
    EXPECT_EQ(outcome(await_now(auth_refresh(client()))), refused);
    // Shows that the refusals above came from the client itself before anything was sent. This has
    // to be checked before the sign-in below, which does reach the server.
    EXPECT_EQ(contract_.requests(), 0U);
    contract_.expect({"POST", "/auth/login", R"({"email":"a@b.c"})", std::nullopt,
                      json_reply(401, R"({"error":"who"})")});
    // A 401 from the service has the same prefix as the local refusal but ends with the service's
    // text, "who", which tells the two apart.
    EXPECT_EQ(outcome(await_now(cloud_login(client(), "a@b.c"))), "Not signed in: who");
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

TEST_F(AccountClientTest, AVerifiedTokenMustBeShortPrintableAscii) {
    struct Case {
        std::string token;
        bool kept;
    };
    // The sizes test both sides of the limit: 4096 bytes pass and 4097 do not. "a b~" uses the two
    // ends of printable ASCII, the space and the tilde. The newline and the two-byte letter fall
    // outside that range, and an empty token is refused too.
    const Case cases[] = {
        {"", false},       {std::string(4096, 'a'), true}, {std::string(4097, 'a'), false},
        {"ab\ncd", false}, {"tok\xC3\xA9", false},         {"a b~", true}};
    for (const Case& c : cases) {
        // Traces the length and not the token, which would fill the output with thousands of
        // letters.
        SCOPED_TRACE(c.token.size());
        std::string escaped;
        for (char ch : c.token) {
            // A raw newline is not allowed inside a JSON string. Without the escape the reply
            // would fail in the parser and the token rule would go untested. The other tokens hold
            // no quote, backslash or control character, so they can be copied as they are.
            if (ch == '\n') {
                escaped += "\\n";
            } else {
                escaped += ch;
            }
        }
        // This reply leaves out needs_nickname, and the accepted tokens show that it still
        // decodes.
        contract_.expect(
            {"POST", "/auth/verify-email", R"({"email":"e","code":"c"})", std::nullopt,
             json_reply(200, envelope(R"({"session_token":")" + escaped + R"(","user":)" +
                                      std::string(kProfileJson) + "}"))});
        auto verified = await_now(auth_verify_email(client(), "e", "c"));
        EXPECT_EQ(verified.has_value(), c.kept);
        if (!c.kept) {
            // Keeps error() from being called on a result that unexpectedly holds a value.
            ASSERT_FALSE(verified);
            // The refused tokens share one message, whichever part of the rule they break.
            EXPECT_EQ(cloud_error_text(verified.error()),
                      "Serialization error: session token must be 1 to 4096 bytes of printable "
                      "ASCII");
        }
    }
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

TEST_F(AccountClientTest, SignOutEverywhereEndsTheOwnSessionLast) {
    // The own session known: it is skipped in the list, a failing revocation is counted and
    // does not stop the rest, and the logout comes last.
    expect("GET", "/me/sessions", std::nullopt,
           json_reply(200, envelope("[" + session_json(kOther) + "," + session_json(kMine) + "," +
                                    session_json(kThird) + "]")));
    // The list comes back as kOther, kMine, kThird, so the deletions go to kOther and kThird in
    // that order. The 500 for kOther adds one to not_ended and the deletion of kThird still
    // follows.
    expect("DELETE", sessions_path(kOther), std::nullopt, json_reply(500, "{}"));
    expect("DELETE", sessions_path(kThird), std::nullopt, ok_reply());
    expect("POST", "/auth/logout", std::nullopt, ok_reply());
    EXPECT_EQ(await_now(sign_out_everywhere(client(), kMine)),
              (SignOutEverywhereReport{.not_ended = 1}));

    // Unknown: the refresh names it first.
    expect("POST", "/auth/refresh", std::nullopt, json_reply(200, envelope(session_json(kMine))));
    // The refresh returned kMine, so the single listed session is the caller's own. No DELETE is
    // queued, and sending one would break the contract.
    expect("GET", "/me/sessions", std::nullopt,
           json_reply(200, envelope("[" + session_json(kMine) + "]")));
    expect("POST", "/auth/logout", std::nullopt, ok_reply());
    // The default report stands for full success: the list was read, no revocation failed and the
    // logout went through.
    EXPECT_EQ(await_now(sign_out_everywhere(client(), std::nullopt)), SignOutEverywhereReport{});

    // A list that fails or is empty revokes nothing; the logout is still sent.
    expect("GET", "/me/sessions", std::nullopt, json_reply(401, "{}"));
    expect("POST", "/auth/logout", std::nullopt, json_reply(401, "{}"));
    // The two failures are reported separately, and not_ended stays at zero because no revocation
    // was tried. The parentheses are needed: braces do not stop the macro from splitting its
    // arguments at the comma.
    EXPECT_EQ(await_now(sign_out_everywhere(client(), kMine)),
              (SignOutEverywhereReport{.list_failed = true, .logout_failed = true}));
    // An empty list is not a failed one, so list_failed stays false and the report is the default.
    expect("GET", "/me/sessions", std::nullopt, json_reply(200, envelope("[]")));
    expect("POST", "/auth/logout", std::nullopt, ok_reply());
    EXPECT_EQ(await_now(sign_out_everywhere(client(), kMine)), SignOutEverywhereReport{});
    EXPECT_EQ(contract_.faults(), std::vector<std::string>{});
}

} // namespace
} // namespace tarvex_cloud::cloud_api
