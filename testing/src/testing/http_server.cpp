#include "testing/http_server.hpp"

#include "url/encode.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvex_testing {

std::optional<std::string> RecordedRequest::query(std::string_view name) const {
    const auto question = target.find('?');
    if (question == std::string::npos) return std::nullopt;
    for (auto& pair : tarvex_platform::url::parse_form_urlencoded(
             std::string_view(target).substr(question + 1))) {
        if (pair.name == name) return std::move(pair.value);
    }
    return std::nullopt;
}

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using tarvex_platform::http::Header;

namespace {

constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024 * 1024;
constexpr std::size_t kScratchBytes = 256;
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

RecordedRequest record(const beast::http::request<beast::http::string_body>& request) {
    RecordedRequest recorded;
    recorded.method = std::string(request.method_string());
    recorded.target = std::string(request.target());
    recorded.path = recorded.target.substr(0, recorded.target.find('?'));
    for (const auto& field : request) {
        recorded.headers.push_back(
            Header{std::string(field.name_string()), std::string(field.value())});
    }
    recorded.body = request.body();
    return recorded;
}

// An answer to HEAD announces the body's length but carries none, or the client would read
// the body as the start of the next answer on the connection.
beast::http::response<beast::http::string_body>
build_response(const HttpReply& reply,
               const beast::http::request<beast::http::string_body>& request) {
    beast::http::response<beast::http::string_body> response;
    response.result(reply.status);
    response.version(11);
    for (const Header& header : reply.headers) {
        response.insert(header.name, header.value);
    }
    response.body() = reply.body;
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    if (request.method() == beast::http::verb::head) response.body().clear();
    return response;
}

} // namespace

struct HttpServer::State {
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::thread thread;

    mutable std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::map<std::string, Handler> fallbacks;
    std::vector<RecordedRequest> requests;
    std::atomic<std::size_t> hang_ups{0};
    std::atomic<std::size_t> connections{0};
    std::atomic<std::chrono::milliseconds::rep> latency_ms{0};

    HttpReply answer(const RecordedRequest& request) {
        Handler handler;
        {
            const std::lock_guard lock(mutex);
            requests.push_back(request);
            const auto found = routes.find({request.method, request.path});
            if (found != routes.end()) {
                handler = found->second;
            } else {
                std::size_t longest = 0;
                for (const auto& [prefix, candidate] : fallbacks) {
                    if (!request.path.starts_with(prefix) || prefix.size() < longest) continue;
                    longest = prefix.size();
                    handler = candidate;
                }
            }
        }
        if (!handler) return HttpReply{.status = 404, .body = "no route"};
        return handler(request);
    }
};

namespace {

// The raw state pointer is safe: the destructor stops and joins the thread running these
// coroutines before the state goes.
// g++ 12 pairs Asio's recycling frame allocator (aligned_alloc) with the frame's sized delete
// and warns about a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<void> serve_connection(HttpServer::State* state, tcp::socket socket) {
    beast::flat_buffer buffer;
    for (;;) {
        beast::http::request_parser<beast::http::string_body> parser;
        parser.body_limit(kMaxRequestBodyBytes);
        auto [read_error, read_bytes] =
            co_await beast::http::async_read(socket, buffer, parser, kAsTuple);
        if (read_error) co_return;
        const auto& request = parser.get();
        const HttpReply reply = state->answer(record(request));
        if (reply.never_answer) {
            // Reading on keeps the connection open until the client hangs up.
            std::array<char, kScratchBytes> scratch{};
            for (;;) {
                auto [error, bytes] =
                    co_await socket.async_read_some(asio::buffer(scratch), kAsTuple);
                if (!error) continue;
                state->hang_ups.fetch_add(1);
                co_return;
            }
        }
        const auto delay = reply.delay + std::chrono::milliseconds(state->latency_ms.load());
        if (delay.count() > 0) {
            asio::steady_timer wait(socket.get_executor(), delay);
            co_await wait.async_wait(kAsTuple);
        }
        auto response = build_response(reply, request);
        auto [write_error, written] = co_await beast::http::async_write(socket, response, kAsTuple);
        if (write_error || !response.keep_alive()) co_return;
    }
}
#pragma GCC diagnostic pop

asio::awaitable<void> accept_loop(HttpServer::State* state) {
    for (;;) {
        auto [error, socket] = co_await state->acceptor.async_accept(kAsTuple);
        if (error) co_return;
        state->connections.fetch_add(1);
        asio::co_spawn(state->io, serve_connection(state, std::move(socket)), asio::detached);
    }
}

} // namespace

HttpReply json_reply(std::uint16_t status, std::string json_text) {
    return HttpReply{.status = status,
                     .headers = {{"Content-Type", "application/json"}},
                     .body = std::move(json_text)};
}

HttpReply redirect_reply(std::uint16_t status, std::string location) {
    return HttpReply{.status = status, .headers = {{"Location", std::move(location)}}};
}

HttpServer::HttpServer() : state_(std::make_shared<State>()) {
    asio::co_spawn(state_->io, accept_loop(state_.get()), asio::detached);
    state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

HttpServer::~HttpServer() {
    state_->io.stop();
    state_->thread.join();
}

std::uint16_t HttpServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::string HttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

void HttpServer::route(std::string method, std::string path, HttpReply reply) {
    route(std::move(method), std::move(path),
          [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void HttpServer::route(std::string method, std::string path, Handler handler) {
    const std::lock_guard lock(state_->mutex);
    state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void HttpServer::fallback(std::string path_prefix, Handler handler) {
    const std::lock_guard lock(state_->mutex);
    state_->fallbacks[std::move(path_prefix)] = std::move(handler);
}

HttpServer::Handler HttpServer::fallback_for(const std::string& path_prefix) const {
    const std::lock_guard lock(state_->mutex);
    const auto found = state_->fallbacks.find(path_prefix);
    return found == state_->fallbacks.end() ? Handler() : found->second;
}

std::vector<RecordedRequest> HttpServer::requests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->requests;
}

void HttpServer::set_latency(std::chrono::milliseconds latency) {
    state_->latency_ms.store(latency.count());
}

std::size_t HttpServer::hang_ups() const { return state_->hang_ups.load(); }

std::size_t HttpServer::connections() const { return state_->connections.load(); }

} // namespace tarvex_testing
