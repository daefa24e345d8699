/*
 * Drives HTTP GETs against local servers and checks what comes back: the body, or the error for
 * the way the exchange failed. `RawServer` sends chosen bytes, so broken, slow and endless answers
 * can be staged, and it records the requests it got. The tests treat a call as one attempt, under
 * a time limit and a size limit that hold for the whole answer.
 */
#include "discovery/inspector_http_get.hpp"

#include "support/raw_server.hpp"
#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/ports.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tarvex_inspector::discovery {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::HasError;
using ::testing::HasSubstr;
using testing::http_answer;
using testing::RawAnswer;
using testing::RawServer;

TEST(InspectorHttpGet, SendsExactlyTheHttp10RequestAndNothingElse) {
    RawServer server({.bytes = http_answer("HTTP/1.0 200 OK", "[]")});
    ASSERT_TRUE(inspector_http_get(server.address(), "/json").has_value());
    // The size is checked first because `front()` needs a request to be there. The comparison then
    // covers the whole request, so an added header or a changed order fails.
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests().front(), "GET /json HTTP/1.0\r\nHost: " + server.address() +
                                             "\r\nAccept: application/json\r\n"
                                             "Connection: close\r\n\r\n");
}

TEST(InspectorHttpGet, ReadsTheStatusLineAndGivesTheBodyUnchanged) {
    struct Case {
        const char* name;
        std::string answer;
        std::optional<std::string> body;
        std::string error;
    };
    // `body` decides which outcome a row expects: a value means success, `std::nullopt` means
    // failure with `error`. It is enough that "200" occurs in the status line, so `302 see 200`
    // passes, while a 200 in a later header does not. The body starts after the first blank line
    // and later ones belong to it, so `[1]\r\n\r\n[2]` comes back whole.
    const Case cases[] = {
        {"ok", http_answer("HTTP/1.0 200 OK", "[1]\r\n\r\n[2]"), "[1]\r\n\r\n[2]", ""},
        {"200 anywhere in the status line", http_answer("HTTP/1.1 302 see 200", "x"), "x", ""},
        {"status line ended by a bare line feed", "HTTP/1.0 200 OK\nX: y\r\n\r\nbody", "body", ""},
        {"not found", http_answer("HTTP/1.1 404 Not Found", "[]"), std::nullopt,
         "inspector returned non-200: HTTP/1.1 404 Not Found"},
        {"200 only in a header", "HTTP/1.1 500 Oops\r\nX: 200\r\n\r\n[]", std::nullopt,
         "inspector returned non-200: HTTP/1.1 500 Oops"},
        {"empty head", "\r\n\r\n[]", std::nullopt, "inspector returned non-200: "},
        {"no blank line", "HTTP/1.0 200 OK\r\n", std::nullopt,
         "malformed HTTP response from inspector"},
        {"nothing at all", "", std::nullopt, "malformed HTTP response from inspector"},
        {"bytes that are not UTF-8", http_answer("HTTP/1.0 200 OK", "[\"\xff\xfe\"]"), std::nullopt,
         "inspector answer is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server({.bytes = c.answer});
        auto body = inspector_http_get(server.address(), "/json");
        if (c.body) {
            ASSERT_TRUE(body.has_value()) << body.error().full_text();
            EXPECT_EQ(*body, *c.body);
        } else {
            EXPECT_THAT(body, HasError(c.error));
        }
    }
}

TEST(InspectorHttpGet, TakesTheAnswerOfAnHttp11Server) {
    // A routing HTTP server answers the HTTP/1.0 request here, in place of hand-written bytes.
    tarvex_testing::HttpServer server;
    server.route("GET", "/json", tarvex_testing::json_reply(200, R"([{"id":"a"}])"));
    auto body = inspector_http_get("127.0.0.1:" + std::to_string(server.port()), "/json");
    ASSERT_TRUE(body.has_value()) << body.error().full_text();
    EXPECT_EQ(*body, R"([{"id":"a"}])");
}

TEST(InspectorHttpGet, ConnectFailuresNameTheAddressOverTheSystemsError) {
    const std::string refused = "127.0.0.1:" + std::to_string(tarvex_testing::closed_port());
    struct Case {
        std::string address;
        std::string cause;
    };
    // `-x` and `[::1` fail for their form, with a cause that names the expected one; a port that
    // is no number or is above 65535 is reported as a system error instead.
    const Case cases[] = {
        {refused, "Connection refused"},     {"-x", "expected host:port"},
        {"[::1", "expected [address]:port"}, {"127.0.0.1:notaport", "os error"},
        {"127.0.0.1:99999", "os error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto body = inspector_http_get(c.address, "/json");
        ASSERT_FALSE(body.has_value());
        // The address is repeated as it was given, even when it could not be used.
        EXPECT_EQ(body.error().message(), "connect to inspector at " + c.address);
        ASSERT_NE(body.error().cause(), nullptr);
        EXPECT_THAT(body.error().cause()->message(), HasSubstr(c.cause));
    }
}

// A server that sends a byte now and then never lets a per-read limit expire; the limit holds
// for the whole attempt.
TEST(InspectorHttpGet, ATricklingServerFailsTheAttemptAtTheReceiveLimit) {
    // One byte every 20 ms makes the 202-byte body alone take about 4 s, far past the 500 ms
    // limit, while no single wait comes near it.
    RawServer server({.bytes = http_answer("HTTP/1.0 200 OK", std::string(200, ' ') + "[]"),
                      .chunk_bytes = 1,
                      .gap = 20ms});
    const auto start = std::chrono::steady_clock::now();
    auto body = inspector_http_get(server.address(), "/json", {.receive_limit = 500ms});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_THAT(body, HasError("timed out"));
    EXPECT_GE(took, 500ms);
    EXPECT_LT(took, 1500ms) << "the limit was not kept for the whole attempt";
}

TEST(InspectorHttpGet, AnAnswerPastTheSizeLimitFailsTheAttempt) {
    struct Case {
        const char* name;
        RawAnswer answer;
    };
    // The first answer ends but is over the limit; the second goes on until the client stops
    // reading.
    const Case cases[] = {
        {"a 2 MiB body", {.bytes = http_answer("HTTP/1.0 200 OK", std::string(2 << 20, ' '))}},
        {"a server that never stops sending",
         {.bytes = std::string(64 * 1024, '['), .endless = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.answer);
        const auto start = std::chrono::steady_clock::now();
        auto body = inspector_http_get(server.address(), "/json");
        EXPECT_THAT(body, HasError("inspector /json answer too large"));
        // Ending before `kReceiveLimit` shows that the size, not the clock, ended the attempt.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kReceiveLimit);
    }
}

TEST(InspectorHttpGet, AnAnswerJustUnderTheLimitIsRead) {
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    // Head and body together are exactly `kMaxAnswerBytes`, the 19 bytes of the head included, and
    // that is still accepted. The head is written out because its length has to be known.
    RawServer server({.bytes = head + std::string(kMaxAnswerBytes - head.size(), ' ')});
    auto body = inspector_http_get(server.address(), "/json");
    ASSERT_TRUE(body.has_value()) << body.error().full_text();
    EXPECT_EQ(body->size(), kMaxAnswerBytes - head.size());
}

} // namespace
} // namespace tarvex_inspector::discovery
