/*
 * Checks discovery from an address to the WebSocket target, and which failures it retries.
 * Attempts that fail to connect or bring no usable HTTP answer are repeated until the deadline,
 * and the last failure is reported; a body without a usable first target ends discovery at once.
 * The failures are wrapped in the message built by `failure_prefix`, so the tests look for the
 * reason one cause further down. The number of requests `RawServer` recorded tells a retry from a
 * single attempt.
 */
#include "discovery/read_inspector_targets.hpp"

#include "report/error_report.hpp"
#include "support/raw_server.hpp"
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
using testing::http_answer;
using testing::RawServer;

constexpr const char* kOk = "HTTP/1.0 200 OK";
// Short enough that a retried failure ends quickly, long enough for several attempts.
constexpr DiscoveryTiming kShortDeadline{.deadline = 600ms};

std::string failure_prefix(const std::string& address) {
    return "failed to read inspector targets from http://" + address + "/json";
}

TEST(ReadInspectorTargets, AnInspectorThatStartsListeningLateIsFoundByTheFirstAttemptAfter) {
    // Attempts made in the first two seconds are refused and so leave no request behind; the one
    // recorded request is the attempt that succeeded.
    RawServer server({.bytes = http_answer(kOk, R"([{"webSocketDebuggerUrl":"ws://h:1/id"}])")},
                     {.listen_after = 2s});
    auto ws = read_inspector_targets(server.address());
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(ws.has_value()) << ws.error().full_text();
    EXPECT_EQ(*ws, "h:1/id");
    EXPECT_EQ(server.requests().size(), 1U) << "an attempt after the server came up failed";
    // The server may come up just after a refused attempt, so up to one `kRetryPause` passes
    // before the next; 100 ms is left for the exchange.
    EXPECT_LT(answered - server.listening_since(), kRetryPause + 100ms);
}

TEST(ReadInspectorTargets, AnInspectorThatNeverListensIsReportedWithNumberedCausesAtTheDeadline) {
    const std::string address = "127.0.0.1:" + std::to_string(tarvex_testing::closed_port());
    const auto start = std::chrono::steady_clock::now();
    auto ws = read_inspector_targets(address);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(ws.has_value());
    // Two causes make the report use its numbered form. 111 is Linux's number for a refused
    // connection.
    EXPECT_EQ(report::error_report(ws.error()),
              "Error: " + failure_prefix(address) +
                  "\n\nCaused by:\n    0: connect to inspector at " + address +
                  "\n    1: Connection refused (os error 111)\n");
    // The default timing is used, so this test lasts the whole deadline; ending sooner would mean
    // that discovery gave up early.
    EXPECT_GE(took, kDiscoveryDeadline);
    EXPECT_LT(took, kDiscoveryDeadline + 1s);
}

TEST(ReadInspectorTargets, RetriesAFailedAttemptUntilTheDeadlineAndReportsTheLast) {
    struct Case {
        const char* name;
        std::string answer;
        std::string cause;
    };
    const Case cases[] = {
        {"not found", http_answer("HTTP/1.1 404 Not Found", "[]"),
         "inspector returned non-200: HTTP/1.1 404 Not Found"},
        {"no blank line", "HTTP/1.0 200 OK\r\n", "malformed HTTP response from inspector"},
        {"not UTF-8", http_answer(kOk, "\xc3("), "inspector answer is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server({.bytes = c.answer});
        auto ws = read_inspector_targets(server.address(), kShortDeadline);
        ASSERT_FALSE(ws.has_value());
        EXPECT_EQ(ws.error().message(), failure_prefix(server.address()));
        ASSERT_NE(ws.error().cause(), nullptr);
        EXPECT_THAT(ws.error().cause()->message(), ::testing::HasSubstr(c.cause));
        // At least three requests, so the failure was retried more than once within the 600 ms.
        EXPECT_GT(server.requests().size(), 2U) << "the failure was not retried";
    }
}

TEST(ReadInspectorTargets, ABodyWithoutAUsableFirstTargetFailsAtOnce) {
    struct Case {
        const char* body;
        std::string cause;
    };
    // Only the first array element counts: this body has a usable URL in the second one and still
    // fails. It is declared before `cases` because a row keeps a pointer into it.
    const std::string only_second = R"([{"id":"a"},{"webSocketDebuggerUrl":"ws://h:1/b"}])";
    const Case cases[] = {
        {"[]", "no webSocketDebuggerUrl in inspector /json: []"},
        {only_second.c_str(), "no webSocketDebuggerUrl in inspector /json: " + only_second},
        {R"({"webSocketDebuggerUrl":"ws://h:1/a"})",
         R"(no webSocketDebuggerUrl in inspector /json: {"webSocketDebuggerUrl":"ws://h:1/a"})"},
        {R"([{"webSocketDebuggerUrl":5}])",
         R"(no webSocketDebuggerUrl in inspector /json: [{"webSocketDebuggerUrl":5}])"},
        {R"(["ws://h:1/a"])", R"(no webSocketDebuggerUrl in inspector /json: ["ws://h:1/a"])"},
        {"[{]", "inspector /json was not valid JSON"},
        {"", "inspector /json was not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        RawServer server({.bytes = http_answer(kOk, c.body)});
        auto ws = read_inspector_targets(server.address());
        ASSERT_FALSE(ws.has_value());
        EXPECT_EQ(ws.error().message(), failure_prefix(server.address()));
        ASSERT_NE(ws.error().cause(), nullptr);
        EXPECT_EQ(ws.error().cause()->message(), c.cause);
        EXPECT_EQ(server.requests().size(), 1U) << "the failure was retried";
    }
}

TEST(ReadInspectorTargets, TheJsonReadersErrorIsTheCauseOfAnInvalidBody) {
    RawServer server({.bytes = http_answer(kOk, "[1,]")});
    auto ws = read_inspector_targets(server.address());
    ASSERT_FALSE(ws.has_value());
    // The chain has three levels: the failure for the address, the note about invalid JSON, then
    // the JSON reader's own message with the position.
    const tarvex_platform::Error* reader = ws.error().cause()->cause();
    ASSERT_NE(reader, nullptr);
    EXPECT_THAT(reader->message(), ::testing::HasSubstr("line 1 column"));
}

TEST(FirstTargetWs, DropsOnlyALeadingWsOrWssScheme) {
    struct Case {
        const char* url;
        const char* ws;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:9229/abc", "127.0.0.1:9229/abc"},
        {"wss://127.0.0.1:9229/abc", "127.0.0.1:9229/abc"},
        {"http://127.0.0.1:9229/abc", "http://127.0.0.1:9229/abc"},
        {"WS://127.0.0.1:9229/abc", "WS://127.0.0.1:9229/abc"},
        {"127.0.0.1:9229/ws://x", "127.0.0.1:9229/ws://x"},
        {"ws://h:1/a&b#c", "h:1/a&b#c"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The URL is pasted in without JSON escaping, so a row must not contain a quote or a
        // backslash.
        const std::string body = std::string(R"([{"webSocketDebuggerUrl":")") + c.url + "\"}]";
        auto ws = first_target_ws(body);
        ASSERT_TRUE(ws.has_value()) << ws.error().full_text();
        EXPECT_EQ(*ws, c.ws);
    }
}

} // namespace
} // namespace tarvex_inspector::discovery
