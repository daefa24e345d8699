#include "cloud_api/cloud_api_client.hpp"

#include "build/build_info.hpp"
#include "cloud_api/await_now.hpp"
#include "testing/http_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tarvex_cloud::cloud_api {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::HttpReply;
using testing::await_now;

class CloudSendTest : public ::testing::Test {
protected:
    CloudSendTest() { server_.route("GET", "/ping", HttpReply{.status = 200, .body = "pong"}); }

    CloudApiClient client() const { return cloud_api_client_new(server_.url("/") + "/", slot_); }

    CloudResult<tarvex_platform::http::Response> send(const CloudApiClient& client,
                                                      CloudRequest request) {
        return await_now(cloud_send_checked(client, std::move(request)));
    }

    std::optional<std::string> last_authorization() const {
        const auto requests = server_.requests();
        if (requests.empty()) return std::nullopt;
        const auto value = requests.back().header("authorization");
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }

    tarvex_testing::HttpServer server_;
    CredentialSlot slot_;
};

TEST(CloudApiClientNew, CutsEveryTrailingSlashFromTheBaseUrl) {
    EXPECT_EQ(cloud_api_client_new("https://api.example/v1//", CredentialSlot{}).base_url,
              "https://api.example/v1");
    EXPECT_EQ(cloud_api_client_new("https://api.example", CredentialSlot{}).base_url,
              "https://api.example");
    EXPECT_EQ(cloud_api_client_new("///", CredentialSlot{}).base_url, "");
}

TEST_F(CloudSendTest, EachAuthorisationModeSendsTheCredentialOrNot) {
    struct Case {
        const char* name;
        std::optional<CloudCredential> stored;
        Authorisation mode;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {"required, signed in", CloudCredential{"t1"}, Authorisation::Required, "Bearer t1"},
        {"optional, signed in", CloudCredential{"t2"}, Authorisation::Optional, "Bearer t2"},
        {"optional, signed out", std::nullopt, Authorisation::Optional, std::nullopt},
        {"none, signed in", CloudCredential{"t3"}, Authorisation::None, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slot_.publish(c.stored);
        const auto answer = send(client(), {.path = "/ping", .authorisation = c.mode});
        ASSERT_TRUE(answer) << cloud_error_text(answer.error());
        EXPECT_EQ(answer->body, "pong");
        EXPECT_EQ(last_authorization(), c.sent);
        EXPECT_EQ(server_.requests().back().header(kClientVersionHeader),
                  tarvex_records::build::version());
    }
}

TEST_F(CloudSendTest, RequiredWithoutACredentialSendsNothing) {
    const auto answer = send(client(), {.path = "/ping"});
    ASSERT_FALSE(answer);
    EXPECT_EQ(cloud_error_text(answer.error()), "Not signed in: no credential configured");
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(CloudSendTest, ASignOutReachesTheNextRequestOfEveryCopy) {
    slot_.publish(CloudCredential{"before"});
    const CloudApiClient first = client();
    const CloudApiClient copy = first;
    ASSERT_TRUE(send(first, {.path = "/ping"}));
    EXPECT_EQ(last_authorization(), "Bearer before");

    slot_.publish(std::nullopt);
    const auto after = send(copy, {.path = "/ping"});
    ASSERT_FALSE(after);
    EXPECT_TRUE(after.error().is<CloudError::NotSignedIn>());
    EXPECT_EQ(server_.requests().size(), 1U);
}

TEST_F(CloudSendTest, QueryBodyAndContentTypeGoOutAsGiven) {
    server_.route("POST", "/echo", HttpReply{.status = 201});
    server_.route("DELETE", "/echo", HttpReply{.status = 204});
    const auto posted = send(client(), {.method = tarvex_platform::http::Method::Post,
                                        .path = "/echo",
                                        .query = {{"q", "two words"}, {"and", "a&b"}},
                                        .body = R"({"a":1})",
                                        .authorisation = Authorisation::None});
    ASSERT_TRUE(posted);
    auto seen = server_.requests().back();
    EXPECT_EQ(seen.target, "/echo?q=two+words&and=a%26b");
    EXPECT_EQ(seen.body, R"({"a":1})");
    EXPECT_EQ(seen.header("content-type"), "application/json");

    ASSERT_TRUE(send(client(), {.path = "/ping", .authorisation = Authorisation::None}));
    EXPECT_FALSE(server_.requests().back().header("content-type"));

    // The map client's contract: JSON said on every method but DELETE.
    ASSERT_TRUE(send(client(), {.path = "/ping",
                                .authorisation = Authorisation::None,
                                .content_type = JsonContentType::AllButDelete}));
    EXPECT_EQ(server_.requests().back().header("content-type"), "application/json");
    ASSERT_TRUE(send(client(), {.method = tarvex_platform::http::Method::Delete,
                                .path = "/echo",
                                .authorisation = Authorisation::None,
                                .content_type = JsonContentType::AllButDelete}));
    EXPECT_FALSE(server_.requests().back().header("content-type"));
}

TEST_F(CloudSendTest, EveryAnswerMayReplaceTheUpgradeNoticeOfAllCopies) {
    struct Case {
        const char* name;
        std::uint16_t status;
        std::optional<std::string> header;
        std::optional<std::string> notice_after;
    };
    const Case cases[] = {
        {"none yet", 200, std::nullopt, std::nullopt},
        {"success", 200, "1.0.0", "1.0.0"},
        {"failed answer", 500, "1.1.0", "1.1.0"},
        {"out of date", 426, "1.2.0", "1.2.0"},
        {"tab kept", 200, "1.3.0\tbeta", "1.3.0\tbeta"},
        {"control byte ignored", 200, std::string("1.4.0\x01"), "1.3.0\tbeta"},
        {"byte above 127 ignored", 200, "1.5.0\xC3\xA9", "1.3.0\tbeta"},
        {"absent keeps the last", 200, std::nullopt, "1.3.0\tbeta"},
        {"empty stored", 200, "", ""},
    };
    const CloudApiClient sender = client();
    const CloudApiClient reader = sender;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply reply{.status = c.status};
        if (c.header) reply.headers.push_back({"X-Tarvex-Upgrade-Available", *c.header});
        server_.route("GET", "/announce", reply);
        const auto answer =
            send(sender, {.path = "/announce", .authorisation = Authorisation::None});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(reader.upgrade_notice.load(), c.notice_after);
    }
    // A client made apart has a cell of its own.
    EXPECT_EQ(client().upgrade_notice.load(), std::nullopt);
}

TEST_F(CloudSendTest, AStalledServerGivesNetwork) {
    server_.route("GET", "/stall", HttpReply{.never_answer = true});
    CloudApiClient impatient = client();
    impatient.http = build_http_client({.stall_timeout = 1s});
    const auto answer = send(impatient, {.path = "/stall", .authorisation = Authorisation::None});
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().is<CloudError::Network>()) << cloud_error_text(answer.error());
}

TEST_F(CloudSendTest, ARedirectToAnotherHostCarriesNoCredential) {
    tarvex_testing::HttpServer elsewhere;
    elsewhere.route("GET", "/landing", HttpReply{.status = 200, .body = "landed"});
    server_.route("GET", "/moved", tarvex_testing::redirect_reply(307, elsewhere.url("/landing")));
    slot_.publish(CloudCredential{"secret"});
    const auto answer = send(client(), {.path = "/moved"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "landed");
    EXPECT_EQ(last_authorization(), "Bearer secret");
    ASSERT_EQ(elsewhere.requests().size(), 1U);
    EXPECT_FALSE(elsewhere.requests()[0].header("authorization"));
}

TEST_F(CloudSendTest, OnlyHttpsOrThisMachineIsReached) {
    EXPECT_TRUE(is_https_or_loopback("https://api.example/v1"));
    EXPECT_TRUE(is_https_or_loopback("http://127.0.0.1:8080"));
    EXPECT_TRUE(is_https_or_loopback("http://localhost/x"));
    EXPECT_FALSE(is_https_or_loopback("http://api.example"));
    EXPECT_FALSE(is_https_or_loopback("ftp://127.0.0.1/"));
    EXPECT_FALSE(is_https_or_loopback("/relative"));

    const auto plain = send(cloud_api_client_new("http://api.example", slot_),
                            {.path = "/ping", .authorisation = Authorisation::None});
    ASSERT_FALSE(plain);
    EXPECT_TRUE(plain.error().is<CloudError::Network>());
    const auto no_base = send(cloud_api_client_new("//", slot_),
                              {.path = "/ping", .authorisation = Authorisation::None});
    ASSERT_FALSE(no_base);
    EXPECT_TRUE(no_base.error().is<CloudError::Network>());
}

} // namespace
} // namespace tarvex_cloud::cloud_api
