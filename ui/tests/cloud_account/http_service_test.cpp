/*
 * Runs the real HTTP cloud service against a small local server and checks both directions of each
 * call. A test first registers the reply for a method and path, then makes the call, then reads
 * the parsed result and the requests the server recorded. The recorded requests show the path,
 * headers and body that were sent, including whether the bearer token was there. Failures are
 * covered by a table of statuses and bodies and by a port that nothing listens on.
 */
#include "cloud_account/http_service.hpp"

#include "testing/http_server.hpp"
#include "testing/ports.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::cloud_account {
namespace {

using tarvex_testing::HttpReply;
using tarvex_testing::json_reply;

// One id used as text in paths and replies and also parsed into a uuid, so the address the client
// builds must match the registered route.
constexpr std::string_view kArea = "0b9c6f1e-2d3a-4c5b-8e7f-101112131415";

// GoogleTest makes a new fixture for each test, so every test has its own server and its request
// list starts empty; index 0 is that test's first call.
class HttpCloudServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<CloudService> service(std::string base_url) {
        // The version given here is the one expected in the client version header.
        auto made = http_cloud_service(std::move(base_url), "9.8.7");
        EXPECT_TRUE(made.has_value());
        return *made;
    }
    // Leaves an extra slash at the end of the base address. The profile test expects the path to
    // be exactly /me, so joining the address and the path must not double the slash.
    std::shared_ptr<CloudService> service() { return service(server_.url("/") + "/"); }

    tarvex_testing::HttpServer server_;
    const CloudCredential credential_{"secret-token"};
};

TEST_F(HttpCloudServiceTest, ProfileCallCarriesTheBearerTokenAndClientVersion) {
    // The route has to be in place before the call, since the reply is served while fetch_me runs.
    server_.route("GET", "/me",
                  json_reply(200, R"({"email":"a@b.c","nickname":"rook","email_verified":true,)"
                                  R"("needs_nickname":false,"plan":"free"})"));
    auto me = service()->fetch_me(credential_);
    ASSERT_TRUE(me.has_value()) << me.error().message;
    EXPECT_EQ(me->email, "a@b.c");
    EXPECT_EQ(me->nickname, std::optional<std::string>("rook"));
    EXPECT_TRUE(me->email_verified);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "/me");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[0].header(kClientVersionHeader), "9.8.7");
}

TEST_F(HttpCloudServiceTest, HealthSendsNoTokenAndReadsTheOfferedVersion) {
    server_.route("GET", "/health", json_reply(200, R"({"ok":true,"latest_version":"1.2.0"})"));
    auto health = service()->check_health();
    ASSERT_TRUE(health.has_value());
    EXPECT_EQ(health->latest_version, std::optional<std::string>("1.2.0"));
    // check_health is given no credential, so the header must be absent, not merely empty.
    EXPECT_FALSE(server_.requests().at(0).header("authorization").has_value());
}

TEST_F(HttpCloudServiceTest, StatusesBecomeTheErrorKindsTheAccountActsOn) {
    // One reply and what must become of it: the error kind, and the text its message must begin
    // with.
    struct Case {
        std::uint16_t status;
        std::string body;
        CloudErrorKind kind;
        std::string_view text;
    };
    // The body can matter as much as the status. 403 appears twice: with an empty body it is
    // NotSignedIn, but with the code email_not_verified it becomes EmailNotVerified and the
    // service's own text is shown. The 500 row has a body that isn't JSON and falls back to a
    // message with the status. The last row succeeds as HTTP, but its token is a number where text
    // is needed, so it still has to end as an error.
    const Case cases[] = {
        {401, "", CloudErrorKind::Unauthorized, "Your session has expired; please sign in again"},
        {403, "", CloudErrorKind::NotSignedIn, "This needs a signed-in session"},
        {404, "", CloudErrorKind::NotFound, "Not found or no access"},
        {403, R"({"error":"Verify first","code":"email_not_verified"})",
         CloudErrorKind::EmailNotVerified, "Verify first"},
        {426, "", CloudErrorKind::ClientOutOfDate,
         "This version of tarvex is out of date; please update"},
        {429, R"({"error":"Too many codes; wait a minute"})", CloudErrorKind::Service,
         "Too many codes; wait a minute"},
        {500, "<html>oops</html>", CloudErrorKind::Service, "The cloud service answered 500"},
        {200, R"({"session_token":1})", CloudErrorKind::Service,
         "The cloud service sent an answer this version cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The same route is registered again for each row, so the reply to the next call must be
        // the newest one.
        server_.route("POST", "/auth/email/verify", json_reply(c.status, c.body));
        auto verified = service()->verify_email("a@b.c", "123456");
        ASSERT_FALSE(verified.has_value());
        EXPECT_EQ(verified.error().kind, c.kind);
        // Compares the beginning alone, so a message may carry more detail after the expected
        // text.
        EXPECT_TRUE(verified.error().message.starts_with(c.text)) << verified.error().message;
    }
}

TEST_F(HttpCloudServiceTest, SignInAndAccountCallsSendTheirBodies) {
    server_.route("POST", "/auth/email/verify",
                  json_reply(200, R"({"session_token":"new","needs_nickname":true,)"
                                  R"("user":{"email":"a@b.c"}})"));
    server_.route("PUT", "/me/nickname", json_reply(200, R"({"email":"a@b.c","nickname":"n_1"})"));
    // 204 carries no body, so signing out has to succeed without any JSON to read.
    server_.route("POST", "/auth/logout", HttpReply{.status = 204});
    auto cloud = service();

    auto session = cloud->verify_email("a@b.c", "123456");
    ASSERT_TRUE(session.has_value()) << session.error().message;
    EXPECT_EQ(session->session_token, "new");
    EXPECT_TRUE(session->needs_nickname);
    EXPECT_EQ(cloud->save_nickname(credential_, "n_1")->nickname,
              std::optional<std::string>("n_1"));
    EXPECT_TRUE(cloud->sign_out(credential_, SignOutScope::Everywhere).has_value());

    const auto requests = server_.requests();
    // The indexes below follow the order of the calls: verify, nickname, sign out.
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[0].body, R"({"email":"a@b.c","code":"123456"})");
    // Verifying the code is what yields a token, so the request is sent without one.
    EXPECT_FALSE(requests[0].header("authorization").has_value());
    EXPECT_EQ(requests[1].body, R"({"nickname":"n_1"})");
    EXPECT_EQ(requests[2].body, R"({"everywhere":true})");
}

TEST_F(HttpCloudServiceTest, AreaPreferencePushPutsToTheAreasAddress) {
    const std::string path = "/me/area-prefs/" + std::string(kArea);
    server_.route("PUT", path,
                  json_reply(200, R"({"area_id":")" + std::string(kArea) +
                                      R"(","disabled":true,"updated_at":"2026-01-02T03:04:05Z"})"));
    MapAreaPref pref;
    pref.area_id = tarvex_platform::uuid::parse_uuid(kArea).value();
    pref.disabled = true;
    auto stored = service()->push_area_pref(credential_, pref);
    ASSERT_TRUE(stored.has_value()) << stored.error().message;
    EXPECT_TRUE(stored->disabled);
    // The first 19 characters run from the year to the seconds, which leaves any fraction and the
    // zone suffix out of the comparison.
    EXPECT_EQ(tarvex_platform::date_time::format_rfc3339(stored->updated_at).substr(0, 19),
              "2026-01-02T03:04:05");
    // The area is named by the path, so the body holds just the flag.
    EXPECT_EQ(server_.requests().at(0).body, R"({"disabled":true})");
}

TEST_F(HttpCloudServiceTest, FriendsListCarriesTheTokenAndReadsNicknames) {
    // Both entries share a user id and the second has no nickname: the two must stay separate, and
    // the missing name must read as an empty optional instead of failing the whole list.
    server_.route("GET", "/me/friends",
                  json_reply(200, R"([{"user_id":")" + std::string(kArea) +
                                      R"(","nickname":"rook"},{"user_id":")" + std::string(kArea) +
                                      R"("}])"));
    auto friends = service()->list_friends(credential_);
    ASSERT_TRUE(friends.has_value()) << friends.error().message;
    ASSERT_EQ(friends->size(), 2U);
    EXPECT_EQ(friends->at(0).nickname, std::optional<std::string>("rook"));
    EXPECT_FALSE(friends->at(1).nickname);
    EXPECT_EQ(server_.requests().at(0).header("authorization"), "Bearer secret-token");
}

TEST_F(HttpCloudServiceTest, ServiceOutOfReachIsANetworkError) {
    // With nothing listening on the port there is no reply and so no status to sort by, which is
    // why the kind is Network and not Service.
    auto cloud = service("http://127.0.0.1:" + std::to_string(tarvex_testing::closed_port()));
    auto health = cloud->check_health();
    ASSERT_FALSE(health.has_value());
    EXPECT_EQ(health.error().kind, CloudErrorKind::Network);
}

} // namespace
} // namespace tarvex_ui::cloud_account
