/*
 * Exercises the HTTP client against small local servers that record what they receive. Blocking
 * sends cover statuses, headers, bodies, limits, time-outs, refused requests and redirects; the
 * coroutine form is run on an io_context that the test drives itself. Cancellation is tried
 * through a stop token, through a lost race and by destroying the loop, and the server's hang-up
 * count shows whether the connection really ended. Routes that never answer keep a transfer open
 * for as long as a test needs it.
 */
#include "http/client.hpp"

#include "testing/http_server.hpp"
#include "testing/matchers.hpp"
#include "testing/ports.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace tarvex_platform::http {
namespace {

using namespace std::chrono_literals;
using namespace boost::asio::experimental::awaitable_operators;
using tarvex_testing::HasError;
using tarvex_testing::HttpReply;
using tarvex_testing::HttpServer;
using tarvex_testing::IsOk;
using tarvex_testing::RecordedRequest;

HttpClient make_client(ClientOptions options = {}) {
    auto client = HttpClient::create(std::move(options));
    EXPECT_THAT(client, IsOk());
    return std::move(*client);
}

// Leaves headers, body and limits at their defaults, so the client's own options decide.
Request get(std::string url) { return Request{.method = Method::Get, .url = std::move(url)}; }

class HttpClientTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so routes and recorded requests never carry
    // over from one test to another.
    HttpServer server_;
};

TEST_F(HttpClientTest, ReturnsEveryStatusWithItsHeadersAndBody) {
    struct Case {
        std::uint16_t status;
        std::string_view body;
    };
    // The rows reach from 200 to 599 because an error status is still an answer: send returns it
    // as a normal response, and only is_success tells them apart.
    const Case kCases[] = {{200, "fine"}, {201, ""},       {204, ""},
                           {404, "gone"}, {500, "broken"}, {599, "odd"}};
    const HttpClient client = make_client();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        const std::string path = "/status/" + std::to_string(c.status);
        server_.route("GET", path,
                      HttpReply{.status = c.status,
                                .headers = {{"X-Upgrade-Available", "1.2.3"}, {"X-Empty", ""}},
                                .body = std::string(c.body)});
        const Result<Response> response = client.send(get(server_.url(path)));
        ASSERT_THAT(response, IsOk());
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->is_success(), c.status < 300);
        EXPECT_EQ(response->body, c.body);
        // The server sent "X-Upgrade-Available", so the lookup must ignore case. A header that is
        // present but empty gives "", while a missing one gives nullopt.
        EXPECT_EQ(response->header("x-upgrade-available"), "1.2.3");
        EXPECT_EQ(response->header("x-empty"), "");
        EXPECT_EQ(response->header("x-missing"), std::nullopt);
    }
}

TEST_F(HttpClientTest, SendsMethodsHeadersAndJsonBodies) {
    // The route is registered without a query, while the request below adds "?x=1"; the query must
    // still arrive in the recorded target.
    server_.route("PUT", "/me/area-prefs/1", [](const RecordedRequest& request) {
        return tarvex_testing::json_reply(200, request.body);
    });
    const HttpClient client =
        make_client({.default_headers = {{"x-tarvex-client-version", "0.4.1"}, {"accept", "*/*"}}});
    // The content type seen by the server comes from json_request, as no other line of this test
    // sets it on the request.
    Request request =
        json_request(Method::Put, server_.url("/me/area-prefs/1?x=1"), R"({"disabled":true})");
    request.headers.push_back({"accept", "application/json"});
    request.headers.push_back({"authorization", "Bearer secret"});
    request.headers.push_back({"x-tabbed", "a\tb"});

    const Result<Response> response = client.send(request);

    ASSERT_THAT(response, IsOk());
    EXPECT_EQ(response->body, R"({"disabled":true})");
    EXPECT_EQ(response->header("content-type"), "application/json");
    const std::vector<RecordedRequest> seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].target, "/me/area-prefs/1?x=1");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    EXPECT_EQ(seen[0].header("x-tarvex-client-version"), "0.4.1");
    EXPECT_EQ(seen[0].header("authorization"), "Bearer secret");
    // The request's own header replaces the default of the same name.
    EXPECT_EQ(seen[0].header("accept"), "application/json");
    // libcurl can add "Expect: 100-continue" to uploads by itself and then wait for an interim
    // answer, so its absence is checked.
    EXPECT_EQ(seen[0].header("expect"), std::nullopt);
    // A tab is the one control character shown to be accepted in a value; line breaks and NUL are
    // refused in a later test.
    EXPECT_EQ(seen[0].header("x-tabbed"), "a\tb");
}

TEST_F(HttpClientTest, UsesEachMethodAsItsOwnWordWithOrWithoutABody) {
    const HttpClient client = make_client();
    for (const Method method :
         {Method::Get, Method::Head, Method::Post, Method::Put, Method::Patch, Method::Delete}) {
        const std::string_view name = method_name(method);
        SCOPED_TRACE(name);
        // Registers the route again under each method's own name, so a request sent with the wrong
        // word would not find it.
        server_.route(std::string(name), "/m", HttpReply{.status = 202, .body = "x"});
        ASSERT_THAT(client.send(Request{.method = method, .url = server_.url("/m")}), IsOk());
        RecordedRequest seen = server_.requests().back();
        EXPECT_EQ(seen.method, name);
        // A body-less POST carries no content type of the client's own making.
        EXPECT_EQ(seen.header("content-type"), std::nullopt);
        // An answer to HEAD has no body, so the round that sends one is left out for it.
        if (method == Method::Head) continue;

        const Result<Response> response =
            client.send(Request{.method = method, .url = server_.url("/m"), .body = "b"});
        ASSERT_THAT(response, IsOk());
        EXPECT_EQ(response->status, 202);
        seen = server_.requests().back();
        EXPECT_EQ(seen.method, name);
        EXPECT_EQ(seen.body, "b");
    }
}

TEST_F(HttpClientTest, CarriesLargeBodiesBothWays) {
    // The odd 7 bytes keep the size off any round buffer boundary. The reply repeats the body, so
    // 6,291,463 bytes go up and 12,582,926 come back.
    const std::string big(6 * 1024 * 1024 + 7, 'z');
    server_.route("POST", "/echo", [](const RecordedRequest& request) {
        return HttpReply{.status = 200, .body = request.body + request.body};
    });
    const HttpClient client = make_client();

    const Result<Response> response =
        client.send(Request{.method = Method::Post, .url = server_.url("/echo"), .body = big});

    ASSERT_THAT(response, IsOk());
    EXPECT_EQ(response->body, big + big);
    EXPECT_EQ(server_.requests().at(0).body.size(), big.size());
}

TEST_F(HttpClientTest, FailsABodyOverTheLimit) {
    // The two bodies sit on either side of the limit: 4096 bytes are allowed and 4097 are not, so
    // the limit is inclusive.
    server_.route("GET", "/big", HttpReply{.status = 200, .body = std::string(4097, 'a')});
    server_.route("GET", "/fits", HttpReply{.status = 200, .body = std::string(4096, 'a')});
    const HttpClient client = make_client({.max_body_bytes = 4096});

    EXPECT_THAT(client.send(get(server_.url("/big"))), HasError("larger than 4096 bytes"));
    EXPECT_THAT(client.send(get(server_.url("/fits"))), IsOk());

    // A request's own limit replaces the client's, lower or higher.
    Request tight = get(server_.url("/fits"));
    // One byte under the body's 4096, so the request's limit must win over the client's, which
    // would let it through.
    tight.max_body_bytes = 4095;
    const Result<Response> cut = client.send(tight);
    EXPECT_THAT(cut, HasError("larger than 4095 bytes"));
    // Checking !cut first keeps error() from being called on a success. The predicate must
    // separate this failure from others, such as the refused connection below.
    EXPECT_TRUE(!cut && is_body_limit_error(cut.error()));
    EXPECT_FALSE(is_body_limit_error(Error("connection refused")));
    Request roomy = get(server_.url("/big"));
    // Raises the limit to exactly the 4097 bytes that failed above.
    roomy.max_body_bytes = 4097;
    EXPECT_THAT(client.send(roomy), IsOk());
}

TEST_F(HttpClientTest, GivesUpOnASilentServerAtTheTimeOut) {
    server_.route("GET", "/silent", HttpReply{.never_answer = true});
    const HttpClient client = make_client({.total_timeout = 10s});
    Request request = get(server_.url("/silent"));
    // Far shorter than the client's 10 s. The bound of 5 s below lies between the two, so it fails
    // if the client's value is used instead.
    request.total_timeout = 200ms;

    const auto started = std::chrono::steady_clock::now();
    EXPECT_THAT(client.send(request), HasError("timed out"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(HttpClient, ReportsConnectFailures) {
    const HttpClient client = make_client({.connect_timeout = 200ms});
    // Nothing listens on this port, so the connection is refused at once and the time-out plays no
    // part.
    const std::string refused = "http://127.0.0.1:" + std::to_string(tarvex_testing::closed_port());
    EXPECT_THAT(client.send(get(refused + "/")), HasError("Couldn't connect"));

    // Must stay alive during the send, since it holds the port on which the connect attempt runs
    // into the 200 ms limit.
    const tarvex_testing::StalledPort stalled;
    const std::string held = "http://127.0.0.1:" + std::to_string(stalled.port());
    // libcurl words a connect time-out by where it caught it: its error text or the code's.
    EXPECT_THAT(client.send(get(held + "/")),
                testing::AnyOf(HasError("Timeout was reached"), HasError("timeout after"),
                               HasError("timed out after")));
}

TEST_F(HttpClientTest, RefusesUnsafeRequestsBeforeSendingAnything) {
    struct Case {
        std::string_view name;
        Request request;
        std::string_view error;
    };
    const std::string url = server_.url("/x");
    const Case kCases[] = {
        {"line break in a value", Request{.url = url, .headers = {{"x-evil", "a\r\nInjected: 1"}}},
         "header x-evil holds a control character"},
        {"NUL in a value", Request{.url = url, .headers = {{"x-evil", std::string("a\0b", 3)}}},
         "header x-evil holds a control character"},
        {"bad name", Request{.url = url, .headers = {{"bad name", "v"}}}, "invalid header name"},
        {"bearer over plain http",
         Request{.url = "http://cloud.example/me", .headers = {{"Authorization", "Bearer t"}}},
         "refusing to send credentials over plain http to cloud.example"},
        {"password over plain http", Request{.url = "http://user:pw@cloud.example/"},
         "refusing to send credentials over plain http to cloud.example"},
        {"other scheme", Request{.url = "ftp://127.0.0.1/"}, "unsupported URL scheme ftp"},
        {"backslash", Request{.url = "http://127.0.0.1\\@evil/"}, "backslash"},
        {"not a URL", Request{.url = "/relative"}, "not a valid URL"},
    };
    const HttpClient client = make_client();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Result<Response> response = client.send(c.request);
        EXPECT_THAT(response, HasError(std::string(c.error)));
        // The value is never echoed: it may be a credential.
        if (!response) {
            // "Injected" is part of the first row's value. The error may name the header but must
            // not repeat what it held.
            EXPECT_EQ(response.error().full_text().find("Injected"), std::string::npos);
        }
    }
    EXPECT_THAT(client.send(get(url)), IsOk());
    // Only the good request just sent may have arrived. A count of 1 shows that none of the
    // refused rows aimed at this server got through.
    EXPECT_EQ(server_.requests().size(), 1u);

    // Default headers are checked when the client is built, so a bad one fails here and not on
    // each later send.
    EXPECT_THAT(HttpClient::create({.default_headers = {{"x-version", "1\n"}}}),
                HasError("invalid default header"));
}

TEST_F(HttpClientTest, FollowsRedirectsWithoutCarryingCredentialsElsewhere) {
    // A second server has its own port, which makes it a different origin from server_.
    HttpServer other;
    other.route("GET", "/landing", HttpReply{.status = 200, .body = "landed"});
    server_.route("GET", "/same", tarvex_testing::redirect_reply(302, "/landing"));
    server_.route("GET", "/landing", HttpReply{.status = 200, .body = "home"});
    server_.route("GET", "/away", tarvex_testing::redirect_reply(307, other.url("/landing")));
    const HttpClient client =
        make_client({.default_headers = {{"x-tarvex-client-version", "0.4.1"}}});
    const auto with_token = [](std::string url) {
        return Request{.url = std::move(url), .headers = {{"authorization", "Bearer t"}}};
    };

    const Result<Response> same = client.send(with_token(server_.url("/same")));
    ASSERT_THAT(same, IsOk());
    EXPECT_EQ(same->body, "home");
    // The response carries the address it finally came from, not the one that was asked for.
    EXPECT_EQ(same->url, server_.url("/landing"));
    // The redirect stayed on the same server, so the token is sent again with the second request.
    EXPECT_EQ(server_.requests().back().header("authorization"), "Bearer t");

    const Result<Response> away = client.send(with_token(server_.url("/away")));
    ASSERT_THAT(away, IsOk());
    EXPECT_EQ(away->body, "landed");
    ASSERT_EQ(other.requests().size(), 1u);
    // The token is dropped once the redirect leaves for another server, yet the ordinary default
    // header still goes along.
    EXPECT_EQ(other.requests()[0].header("authorization"), std::nullopt);
    EXPECT_EQ(other.requests()[0].header("x-tarvex-client-version"), "0.4.1");
}

TEST_F(HttpClientTest, StopsAtTheRedirectLimit) {
    // The route redirects to itself, so following would never end without the limit.
    server_.route("GET", "/loop", tarvex_testing::redirect_reply(302, "/loop"));
    EXPECT_THAT(make_client({.max_redirects = 3}).send(get(server_.url("/loop"))),
                HasError("redirects"));

    // A limit of 0 is not a failure: redirects are simply not followed, and the 302 comes back
    // with its location for the caller to handle.
    const Result<Response> unfollowed =
        make_client({.max_redirects = 0}).send(get(server_.url("/loop")));
    ASSERT_THAT(unfollowed, IsOk());
    EXPECT_EQ(unfollowed->status, 302);
    EXPECT_EQ(unfollowed->header("location"), "/loop");
}

// The client and URL are taken by value so that they live in the coroutine's frame; a reference to
// the caller's temporaries would dangle once co_spawn returns. The results go out through
// pointers, so their targets must outlive the coroutine.
boost::asio::awaitable<void> fetch_into(HttpClient client, std::string url,
                                        std::optional<Result<Response>>* out,
                                        std::thread::id* resumed_on) {
    // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
    Request request = get(std::move(url));
    auto response = co_await async_send(std::move(client), std::move(request));
    *resumed_on = std::this_thread::get_id();
    // Filling the optional is the signal the tests wait for, which is why it comes last, after the
    // thread id is stored.
    out->emplace(std::move(response));
}

TEST_F(HttpClientTest, AsyncSendResumesOnTheCallersExecutor) {
    server_.route("GET", "/me", tarvex_testing::json_reply(200, R"({"data":{}})"));
    boost::asio::io_context io;
    std::optional<Result<Response>> response;
    std::thread::id resumed_on;

    // co_spawn only queues the coroutine. It runs while run_until drives the loop on the test's
    // thread, and that is the thread it must also resume on.
    boost::asio::co_spawn(io, fetch_into(make_client(), server_.url("/me"), &response, &resumed_on),
                          boost::asio::detached);

    ASSERT_TRUE(tarvex_testing::run_until(io, 10s, [&] { return response.has_value(); }));
    ASSERT_THAT(*response, IsOk());
    EXPECT_EQ((*response)->body, R"({"data":{}})");
    // The transfer may run elsewhere, but the code after co_await must be back on the thread that
    // runs the loop.
    EXPECT_EQ(resumed_on, std::this_thread::get_id());
}

// Starts the transfer and a 100 ms timer together. The || operator cancels the slower side, waits
// for it to end and returns a variant whose index tells which one won: 0 for the transfer, 1 for
// the timer.
boost::asio::awaitable<void> race_with_timer(HttpClient client, std::string url,
                                             std::optional<std::size_t>* winner) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 100ms);
    // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
    Request request = get(std::move(url));
    auto outcome = co_await (async_send(std::move(client), std::move(request)) ||
                             timer.async_wait(boost::asio::use_awaitable));
    winner->emplace(outcome.index());
}

TEST_F(HttpClientTest, LosingARaceAbandonsTheTransfer) {
    server_.route("GET", "/silent", HttpReply{.never_answer = true});
    boost::asio::io_context io;
    std::optional<std::size_t> winner;

    // The race only ends once both sides have: without the abandon it would last the 30 s.
    boost::asio::co_spawn(io, race_with_timer(make_client(), server_.url("/silent"), &winner),
                          boost::asio::detached);

    // The 10 s allowed here are shorter than the client's own time-out, so the test fails if the
    // transfer is merely left to expire.
    ASSERT_TRUE(tarvex_testing::run_until(io, 10s, [&] { return winner.has_value(); }));
    // The server never answers, so only the timer, the second operand, can win.
    EXPECT_EQ(*winner, 1u);
}

// Like fetch_into, but hands on a stop token, so the transfer can be ended from outside the
// coroutine.
boost::asio::awaitable<void> fetch_with_stop(HttpClient client, std::string url,
                                             std::stop_token stop,
                                             std::optional<Result<Response>>* out) {
    Request request = get(std::move(url));
    out->emplace(co_await async_send(std::move(client), std::move(request), std::move(stop)));
}

TEST_F(HttpClientTest, AStopCancelsTheTransferAndFailsIt) {
    server_.route("GET", "/silent", HttpReply{.never_answer = true});
    boost::asio::io_context io;
    std::stop_source stop;
    std::optional<Result<Response>> response;

    boost::asio::co_spawn(
        io, fetch_with_stop(make_client(), server_.url("/silent"), stop.get_token(), &response),
        boost::asio::detached);
    // Waits until the server has the request, so that the stop meets a transfer that is really
    // under way and not one that is still queued.
    ASSERT_TRUE(tarvex_testing::run_until(io, 10s, [&] { return !server_.requests().empty(); }));
    stop.request_stop();

    // Without the stop the transfer would last the client's 30 s time-out.
    ASSERT_TRUE(tarvex_testing::run_until(io, 5s, [&] { return response.has_value(); }));
    EXPECT_THAT(*response, HasError("request cancelled"));
    // The error alone would not show that the connection was closed; the server must also see the
    // client hang up.
    EXPECT_TRUE(tarvex_testing::wait_until(5s, [&] { return server_.hang_ups() == 1; }));
}

TEST_F(HttpClientTest, AStopEndsAWaitingTransferAtOnceNotAtItsNextProgressCall) {
    server_.route("GET", "/silent", HttpReply{.never_answer = true});
    const HttpClient client = make_client();
    // Waiting for the next progress call took about 150 ms here; a wake-up takes about one.
    // The quickest of three rounds keeps a stalled machine from failing it.
    auto quickest = std::chrono::steady_clock::duration::max();
    // The server keeps its requests across rounds, so the round number is also the number of
    // requests to wait for. Each round needs a new stop source, as a stop cannot be taken back.
    for (std::size_t round = 1; round <= 3; ++round) {
        std::stop_source stop;
        std::optional<Result<Response>> response;
        // send blocks until the transfer ends, so it needs a thread of its own while the test asks
        // for the stop.
        std::thread sender(
            [&] { response.emplace(client.send(get(server_.url("/silent")), stop.get_token())); });
        ASSERT_TRUE(
            tarvex_testing::wait_until(10s, [&] { return server_.requests().size() == round; }));
        // Gives the transfer time to settle into waiting for the answer, so the stop has to wake
        // it from an idle wait.
        std::this_thread::sleep_for(50ms);
        const auto stopped = std::chrono::steady_clock::now();
        stop.request_stop();
        // The join is part of the measured time, as send returns only when the transfer has ended.
        // It also makes response ready to be read from this thread.
        sender.join();
        quickest = std::min(quickest, std::chrono::steady_clock::now() - stopped);
        ASSERT_TRUE(response.has_value());
        EXPECT_THAT(*response, HasError("request cancelled"));
    }
    // The bound lies below the 150 ms that waiting for a progress call took and well above a
    // direct wake-up.
    EXPECT_LT(quickest, 50ms);
}

TEST_F(HttpClientTest, ALoopDestroyedMidTransferStopsItAndGetsNoCompletion) {
    server_.route("GET", "/silent", HttpReply{.never_answer = true});
    // Held by pointer so that the test can destroy the loop at a chosen moment, while response and
    // resumed_on live on.
    auto io = std::make_unique<boost::asio::io_context>();
    std::optional<Result<Response>> response;
    std::thread::id resumed_on;

    boost::asio::co_spawn(*io,
                          fetch_into(make_client(), server_.url("/silent"), &response, &resumed_on),
                          boost::asio::detached);
    // The request must have reached the server first, or the loop's end would find no transfer to
    // stop.
    ASSERT_TRUE(tarvex_testing::run_until(*io, 10s, [&] { return !server_.requests().empty(); }));
    // Destroys the suspended coroutine together with the loop, so nothing is left that could
    // resume.
    io.reset();

    // The loop's end stopped the transfer: the server sees the hang-up long before 30 s.
    ASSERT_TRUE(tarvex_testing::wait_until(5s, [&] { return server_.hang_ups() == 1; }));
    // Time for the worker to finish with the transfer; a completion posted to the freed loop
    // shows under the address sanitizer.
    std::this_thread::sleep_for(200ms);
    // fetch_into was destroyed at its co_await, so the line that fills response must never have
    // run.
    EXPECT_FALSE(response.has_value());
}

TEST(ReasonPhrase, NamesStandardStatusesOnly) {
    EXPECT_EQ(reason_phrase(200), "OK");
    EXPECT_EQ(reason_phrase(426), "Upgrade Required");
    EXPECT_EQ(reason_phrase(500), "Internal Server Error");
    EXPECT_EQ(reason_phrase(511), "Network Authentication Required");
    // 599 is a legal number without a standard phrase. It gives nullopt, as 0 does, and not an
    // empty or generic text.
    EXPECT_EQ(reason_phrase(599), std::nullopt);
    EXPECT_EQ(reason_phrase(0), std::nullopt);
}

} // namespace
} // namespace tarvex_platform::http
