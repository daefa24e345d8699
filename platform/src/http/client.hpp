#pragma once

#include "error/error.hpp"
#include "http/limits.hpp"
#include "http/message.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <stop_token>
#include <vector>

namespace tarvex_platform::http {

struct ClientOptions {
    /// Sent with every request (for example the client-version header).
    std::vector<Header> default_headers{};
    std::chrono::milliseconds connect_timeout = kDefaultConnectTimeout;
    /// 0: none, for transfers whose length has no bound; set a stall time-out then.
    std::chrono::milliseconds total_timeout = kDefaultTotalTimeout;
    /// Fails a transfer during which no byte moved for this long (whole seconds; 0: never),
    /// so a server that stops answering cannot hold a request without a total time-out.
    std::chrono::seconds stall_timeout{0};
    /// 0: a redirect answer is returned as it is.
    int max_redirects = kDefaultMaxRedirects;
    std::size_t max_body_bytes = kDefaultMaxBodyBytes;
};

/// An HTTP/1.1 and HTTP/2 client for http and https URLs, over libcurl. Copies are cheap and
/// share one set of idle connections; every copy may be used from any thread at once.
///
/// What it always does: verifies TLS certificates and host names; refuses an "authorization"
/// header or a user name in the URL on plain http except to this machine; keeps credentials from
/// another host, port or scheme reached by a redirect; refuses header names that are not HTTP
/// tokens and values holding control characters (CR and LF above all; tabs are fine); enforces the
/// connect, total and stall time-outs and the body limit. It never logs bodies or header values.
class HttpClient {
public:
    /// Fails when a default header is not valid.
    [[nodiscard]] static Result<HttpClient> create(ClientOptions options = {});

    /// Sends `request` and waits for the whole answer. Blocks the calling thread for up to the
    /// total time-out: call it from a worker pool or a thread of its own, never from the GUI
    /// thread or an `io_context` thread (use `async_send` there). Any status is a response;
    /// an error is a request refused before sending, or a connection, TLS, time-out or
    /// transfer failure, with libcurl's text. A stop requested through `stop` abandons the
    /// transfer within about a second, failing it with "request cancelled".
    [[nodiscard]] Result<Response> send(const Request& request, std::stop_token stop = {}) const;

    const ClientOptions& options() const;

private:
    struct State;
    explicit HttpClient(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Shared by every copy of this client; guards its own idle-connection list.
    std::shared_ptr<State> state_;
};

/// Whether `error`, a send's failure, is an answer body that passed the request's or the
/// client's body limit.
[[nodiscard]] bool is_body_limit_error(const Error& error);

/// `client.send(request)` on a process-wide pool of HTTP worker threads, resuming the
/// awaiting coroutine on its own executor. The request holds one worker thread while it runs.
/// Cancelling the await (losing an `||` race with a timer, say) or a stop through `stop`
/// abandons the transfer within about a second, failing it with "request cancelled". When the
/// awaiting side's execution context is destroyed first, the transfer is stopped and its
/// completion dropped, never posted there. Pass a named request: g++ 12 may destroy
/// temporaries of a co_await operand twice.
[[nodiscard]] boost::asio::awaitable<Result<Response>>
async_send(HttpClient client, Request request, std::stop_token stop = {});

} // namespace tarvex_platform::http
