/*
 * Runs the service made by http_cloud_service against a local HTTP server and checks both
 * directions: the requests it writes and the values, error kinds and upgrade notice it draws from
 * the replies. A test registers its routes first, then makes the calls, then reads back the
 * recorded requests in call order. Each call of the fixture's service() builds a new object, so a
 * test that follows the upgrade notice from call to call must hold on to one service.
 */
#include "account/client/http_service.hpp"

#include "build/build_info.hpp"
#include "cloud_api/cloud_api_client.hpp"
#include "testing/http_server.hpp"
#include "testing/ports.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tarvex_cloud::account::client {
namespace {

using tarvex_testing::HttpReply;
using tarvex_testing::json_reply;

constexpr std::string_view kArea = "0b9c6f1e-2d3a-4c5b-8e7f-101112131415";

// The text the error carries: the service's or the client's own, else the kind's fixed line.
std::string held_text(const CloudError& error) {
    return std::visit(
        [&](const auto& kind) -> std::string {
            // Decided at compile time for each alternative, so a kind without a text member still
            // compiles and falls through to the fixed line.
            if constexpr (requires { kind.text; }) return kind.text;
            return cloud_error_text(error);
        },
        error.kind);
}

class HttpCloudServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<CloudService> service(std::string base_url) {
        return http_cloud_service(std::move(base_url));
    }
    // Adds a further slash to the URL on purpose. The tests using this also check that trailing
    // slashes are dropped, since the recorded path must read "/me" and not "//me".
    std::shared_ptr<CloudService> service() { return service(server_.url("/") + "/"); }

    tarvex_testing::HttpServer server_;
    const CloudCredential credential_{"secret-token"};
};

TEST_F(HttpCloudServiceTest, ProfileCallCarriesTheBearerTokenAndClientVersion) {
    // The profile is the bare JSON object here, with no wrapper around it.
    server_.route("GET", "/me",
                  json_reply(200, R"({"email":"a@b.c","nickname":"rook","email_verified":true,)"
                                  R"("needs_nickname":false,"plan":"free"})"));
    auto me = service()->fetch_me(credential_);
    ASSERT_TRUE(me.has_value()) << cloud_error_text(me.error());
    EXPECT_EQ(me->email, "a@b.c");
    EXPECT_EQ(me->nickname, std::optional<std::string>("rook"));
    EXPECT_TRUE(me->email_verified);

    const auto requests = server_.requests();
    // Stops the test before the indexing below could read past an empty list.
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "/me");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[0].header(cloud_api::kClientVersionHeader),
              tarvex_records::build::version());
}

TEST_F(HttpCloudServiceTest, HealthSendsNoToken) {
    server_.route("GET", "/health", json_reply(200, R"({"ok":true})"));
    EXPECT_TRUE(service()->check_health().has_value());
    // The at() call throws if no request arrived, so a missing request fails the test instead of
    // passing for a request without a token.
    EXPECT_FALSE(server_.requests().at(0).header("authorization").has_value());
}

TEST_F(HttpCloudServiceTest, EveryAnswerWhateverItsStatusMayNameTheUpgrade) {
    struct Case {
        std::string name;
        std::uint16_t status;
        std::optional<std::string> header;
        // The notice expected after this case, which may be one left by an earlier case.
        std::optional<std::string> notice_after;
    };
    // The order matters because the cases share one service. After "2.3.0\tbeta" is stored, the
    // last three cases must leave it alone: a reply without the header does not clear it, and a
    // value holding byte 0x01 or bytes above ASCII is ignored. A tab is the one control character
    // shown to be accepted.
    const Case cases[] = {
        {"success", 200, "2.0.0", "2.0.0"},
        {"rejected client", 426, "2.1.0", "2.1.0"},
        {"server error", 500, "2.2.0", "2.2.0"},
        {"tab inside", 200, "2.3.0\tbeta", "2.3.0\tbeta"},
        {"no header keeps the last", 200, std::nullopt, "2.3.0\tbeta"},
        {"control byte ignored", 200, std::string("2.4.0\x01"), "2.3.0\tbeta"},
        {"non-ASCII ignored", 200, "2.5.0\xc3\xa9", "2.3.0\tbeta"},
    };
    auto cloud = service();
    // Before the first reply there is no notice, so the first case proves that a reply sets it.
    EXPECT_FALSE(cloud->upgrade_notice().load().has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply reply = json_reply(c.status, R"({"email":"a@b.c"})");
        if (c.header)
            reply.headers.push_back({std::string(cloud_api::kUpgradeAvailableHeader), *c.header});
        // Registers the same route again on each pass and relies on the new reply replacing the
        // previous one.
        server_.route("GET", "/me", reply);
        (void)cloud->fetch_me(credential_);
        EXPECT_EQ(cloud->upgrade_notice().load(), c.notice_after);
    }
}

TEST_F(HttpCloudServiceTest, EveryCallRecordsTheUpgradeNotice) {
    const auto path = "/me/area-prefs/" + std::string(kArea);
    // The same id later stands for an area, an API key and a session, as the test needs it just to
    // form matching paths.
    const auto id = tarvex_platform::uuid::parse_uuid(kArea).value();
    using Call = std::function<void(CloudService&, const CloudCredential&)>;
    struct Case {
        std::string method;
        std::string path;
        Call call;
    };
    // Method and path must match what the lambda sends, or the reply with the header is not the
    // one served. The results are dropped, since each route answers 400 and the test looks at the
    // notice alone. The lambdas that capture by reference use id, which outlives the loop.
    const Case cases[] = {
        {"GET", "/health", [](CloudService& s, const CloudCredential&) { (void)s.check_health(); }},
        {"POST", "/auth/refresh",
         [](CloudService& s, const CloudCredential& c) { (void)s.refresh_session(c); }},
        {"GET", "/me/area-prefs",
         [](CloudService& s, const CloudCredential& c) { (void)s.fetch_area_prefs(c); }},
        {"PUT", path,
         [&](CloudService& s, const CloudCredential& c) {
             (void)s.push_area_pref(c, MapAreaPref{id, true, {}});
         }},
        {"POST", "/auth/email/code",
         [](CloudService& s, const CloudCredential&) { (void)s.email_login_code("a@b.c"); }},
        {"POST", "/auth/email/verify",
         [](CloudService& s, const CloudCredential&) { (void)s.verify_email("a@b.c", "1"); }},
        {"POST", "/auth/email/resend",
         [](CloudService& s, const CloudCredential&) { (void)s.resend_login_code("a@b.c"); }},
        {"PUT", "/me/nickname",
         [](CloudService& s, const CloudCredential& c) { (void)s.save_nickname(c, "rook"); }},
        {"GET", "/me/api-keys",
         [](CloudService& s, const CloudCredential& c) { (void)s.list_api_keys(c); }},
        {"POST", "/me/api-keys",
         [](CloudService& s, const CloudCredential& c) { (void)s.create_api_key(c); }},
        {"DELETE", "/me/api-keys/" + std::string(kArea),
         [&](CloudService& s, const CloudCredential& c) { (void)s.revoke_api_key(c, id); }},
        {"GET", "/me/sessions",
         [](CloudService& s, const CloudCredential& c) { (void)s.list_sessions(c); }},
        {"DELETE", "/me/sessions/" + std::string(kArea),
         [&](CloudService& s, const CloudCredential& c) { (void)s.revoke_session(c, id); }},
        {"GET", "/me/friends",
         [](CloudService& s, const CloudCredential& c) { (void)s.list_friends(c); }},
        {"POST", "/auth/logout",
         [](CloudService& s, const CloudCredential& c) {
             (void)s.sign_out(c, SignOutScope::ThisSession);
         }},
    };
    // One service for all the calls, so that a notice left by the previous call would still be
    // there to expose a call that records nothing.
    auto cloud = service();
    int version = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        // Gives each call its own version, "3.0.1" for the first, "3.0.2" for the second. With a
        // fixed version, a call that skips the header would pass on the value stored before it.
        const std::string named = "3.0." + std::to_string(++version);
        server_.route(
            c.method, c.path,
            HttpReply{.status = 400,
                      .headers = {{std::string(cloud_api::kUpgradeAvailableHeader), named}}});
        // The 400 reply has no body, so the header must be recorded even when the call ends in an
        // error.
        c.call(*cloud, credential_);
        EXPECT_EQ(cloud->upgrade_notice().load(), std::optional(named));
    }
}

TEST_F(HttpCloudServiceTest, StatusesBecomeTheErrorKindsTheAccountActsOn) {
    using E = CloudError;
    struct Case {
        std::uint16_t status;
        std::string body;
        E::Kind kind;
        // Compared as a prefix, so the held text may go on after it.
        std::string_view text;
    };
    // A 403 splits on the code in the body: "email_not_verified" asks for a verified email, while
    // an empty body means a sign-in is needed. The service's own error text wins when the body can
    // be read, as for 429. The HTML body of the 500 cannot be, so the client's line with the
    // status is used. The 200 holds a number where the token string belongs, so a success status
    // still ends as a failure.
    const Case cases[] = {
        {401, "", E::CredentialRejected{}, "Your session has expired; please sign in again"},
        {403, "", E::SignInRequired{}, "This needs a signed-in session"},
        {404, "", E::NotFoundOrNoAccess{}, "Not found or no access"},
        {403, R"({"error":"Verify first","code":"email_not_verified"})", E::VerifiedEmailRequired{},
         "Verify first"},
        {426, "", E::ClientOutOfDate{}, "This version of tarvex is out of date; please update"},
        {429, R"({"error":"Too many codes; wait a minute"})", E::ServiceFailure{},
         "Too many codes; wait a minute"},
        {500, "<html>oops</html>", E::ServiceFailure{}, "The cloud service answered 500"},
        {200, R"({"session_token":1})", E::ServiceFailure{},
         "The cloud service sent an answer this version cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server_.route("POST", "/auth/email/verify", json_reply(c.status, c.body));
        auto verified = service()->verify_email("a@b.c", "123456");
        ASSERT_FALSE(verified.has_value());
        // Compares just which alternative is held; the text is checked on its own below.
        EXPECT_EQ(verified.error().kind.index(), c.kind.index());
        EXPECT_TRUE(held_text(verified.error()).starts_with(c.text)) << held_text(verified.error());
    }
}

TEST_F(HttpCloudServiceTest, SignInAndAccountCallsSendTheirBodies) {
    server_.route("POST", "/auth/email/verify",
                  json_reply(200, R"({"session_token":"new","needs_nickname":true,)"
                                  R"("user":{"email":"a@b.c"}})"));
    server_.route("PUT", "/me/nickname", json_reply(200, R"({"email":"a@b.c","nickname":"n_1"})"));
    // A 204 has no body, and sign-out must take that as success without trying to parse one.
    server_.route("POST", "/auth/logout", HttpReply{.status = 204});
    auto cloud = service();

    auto session = cloud->verify_email("a@b.c", "123456");
    ASSERT_TRUE(session.has_value()) << cloud_error_text(session.error());
    EXPECT_EQ(session->session_token, "new");
    EXPECT_TRUE(session->needs_nickname);
    EXPECT_EQ(cloud->save_nickname(credential_, "n_1")->nickname,
              std::optional<std::string>("n_1"));
    EXPECT_TRUE(cloud->sign_out(credential_, SignOutScope::Everywhere).has_value());

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3U);
    // Bodies are compared as exact strings, so the order of the fields counts as well as their
    // values.
    EXPECT_EQ(requests[0].body, R"({"email":"a@b.c","code":"123456"})");
    // Verifying is what yields a session token, so the request goes out without one, though the
    // later calls pass a credential.
    EXPECT_FALSE(requests[0].header("authorization").has_value());
    EXPECT_EQ(requests[1].body, R"({"nickname":"n_1"})");
    // The scope becomes a flag in the body: SignOutScope::Everywhere is sent as true.
    EXPECT_EQ(requests[2].body, R"({"everywhere":true})");
}

TEST_F(HttpCloudServiceTest, AreaPreferencePushPutsToTheAreasAddress) {
    const std::string path = "/me/area-prefs/" + std::string(kArea);
    server_.route("PUT", path,
                  json_reply(200, R"({"area_id":")" + std::string(kArea) +
                                      R"(","disabled":true,"updated_at":"2026-01-02T03:04:05Z"})"));
    // Leaves updated_at unset by the test; the time checked below comes from the reply.
    MapAreaPref pref;
    pref.area_id = tarvex_platform::uuid::parse_uuid(kArea).value();
    pref.disabled = true;
    auto stored = service()->push_area_pref(credential_, pref);
    ASSERT_TRUE(stored.has_value()) << cloud_error_text(stored.error());
    EXPECT_TRUE(stored->disabled);
    // The first 19 characters end at the seconds, which keeps the check free of how fractions and
    // the zone are written.
    EXPECT_EQ(tarvex_platform::date_time::format_rfc3339(stored->updated_at).substr(0, 19),
              "2026-01-02T03:04:05");
    // The area id travels in the path alone, and the body holds nothing but the flag.
    EXPECT_EQ(server_.requests().at(0).body, R"({"disabled":true})");
}

TEST_F(HttpCloudServiceTest, FriendsListCarriesTheTokenAndReadsNicknames) {
    // Both entries share one user id and the second has no nickname. The list must keep the two
    // entries as they come, and a missing nickname must read as empty instead of failing the whole
    // list.
    server_.route("GET", "/me/friends",
                  json_reply(200, R"([{"user_id":")" + std::string(kArea) +
                                      R"(","nickname":"rook"},{"user_id":")" + std::string(kArea) +
                                      R"("}])"));
    auto friends = service()->list_friends(credential_);
    ASSERT_TRUE(friends.has_value()) << cloud_error_text(friends.error());
    ASSERT_EQ(friends->size(), 2U);
    EXPECT_EQ(friends->at(0).nickname, std::optional<std::string>("rook"));
    EXPECT_FALSE(friends->at(1).nickname);
    EXPECT_EQ(server_.requests().at(0).header("authorization"), "Bearer secret-token");
}

TEST_F(HttpCloudServiceTest, ServiceOutOfReachIsANetworkError) {
    // Depends on closed_port() giving a port where nothing listens, so the connection itself fails
    // and no HTTP status exists.
    auto cloud = service("http://127.0.0.1:" + std::to_string(tarvex_testing::closed_port()));
    auto health = cloud->check_health();
    ASSERT_FALSE(health.has_value());
    // This kind is kept apart from ServiceFailure, which stands for a service that did answer.
    EXPECT_TRUE(health.error().is<CloudError::ServiceUnreachable>());
}

} // namespace
} // namespace tarvex_cloud::account::client
