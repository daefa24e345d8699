#pragma once

#include "http/message.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// One request as the server read it.
struct RecordedRequest {
    std::string method;
    /// Path and query as sent.
    std::string target;
    /// The target without its query.
    std::string path;
    std::vector<tarvex_platform::http::Header> headers;
    std::string body;

    /// The first value of the header `name`, ignoring ASCII case.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const {
        return tarvex_platform::http::find_header(headers, name);
    }
    /// The first value of the query parameter `name`, form-decoded; none when it is absent.
    [[nodiscard]] std::optional<std::string> query(std::string_view name) const;
};

/// What a route answers.
struct HttpReply {
    std::uint16_t status = 200;
    std::vector<tarvex_platform::http::Header> headers{};
    std::string body{};
    /// Read the request and never answer, holding the connection until the client gives up.
    bool never_answer = false;
    /// Waited before answering, without holding up the server's other connections.
    std::chrono::milliseconds delay{0};
};

/// A reply with a JSON body and the matching content type.
[[nodiscard]] HttpReply json_reply(std::uint16_t status, std::string json_text);
/// A redirect to `location`.
[[nodiscard]] HttpReply redirect_reply(std::uint16_t status, std::string location);

/// An HTTP/1.1 server on 127.0.0.1 for tests, on a free port from construction, run by a
/// thread of its own so blocking clients can call it. Routes answer by method and path (the
/// query ignored); a later route for the same pair replaces the earlier. A request no route
/// takes goes to the fallback with the longest path prefix it starts with (any method), so one
/// handler can serve a whole API as a contract server; any other request gets 404. Every request is
/// recorded. Routes and records may be used from any thread; handlers run on the server's thread.
class HttpServer {
public:
    using Handler = std::function<HttpReply(const RecordedRequest&)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    /// "http://127.0.0.1:<port>" followed by `path`.
    [[nodiscard]] std::string url(std::string_view path) const;

    void route(std::string method, std::string path, HttpReply reply);
    void route(std::string method, std::string path, Handler handler);
    /// Serves every request whose path starts with `path_prefix` and that no route takes; a
    /// later fallback for the same prefix replaces the earlier.
    void fallback(std::string path_prefix, Handler handler);
    /// The fallback serving exactly `path_prefix`, empty when none: two stand-ins that each
    /// serve every path can then share one server, each under its own prefixes.
    [[nodiscard]] Handler fallback_for(const std::string& path_prefix) const;

    /// Every later answer waits this long first, as a far server's would.
    void set_latency(std::chrono::milliseconds latency);

    /// A copy of every request read so far, in order.
    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    /// How many clients hung up on a `never_answer` reply so far.
    [[nodiscard]] std::size_t hang_ups() const;
    /// How many connections were accepted so far, whether or not a request followed.
    [[nodiscard]] std::size_t connections() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tarvex_testing
