/*
 * Runs the inspector's listening socket on one `io_context` served by a single thread, with a
 * coroutine per connection. A connection carries one HTTP request: `route` turns it into a plain
 * reply, after which the connection ends, or into an upgrade that `attach` takes over for the life
 * of the WebSocket. Incoming protocol text goes through the inbox to the runtime's thread;
 * outgoing text comes back through `send`, which posts to the server thread. `State` needs no lock
 * because its options are fixed before the thread starts and the attached front end changes on
 * that thread alone, or after it is joined.
 */
#include "inspector/server.hpp"

#include "inspector/limits.hpp"
#include "logging/log.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include <deque>
#include <exception>
#include <optional>
#include <thread>
#include <variant>

namespace tarvex_jsrt::inspector {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

constexpr tarvex_platform::logging::Target kLog{"tarvex_jsrt::inspector"};
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kJsonType = "application/json; charset=UTF-8";
constexpr std::string_view kTextType = "text/plain; charset=UTF-8";

using Request = http::request<http::empty_body>;

/// The attached front end. Lives on the server thread.
struct Attached {
    Attached(beast::tcp_stream stream, ConnectionId id) : socket(std::move(stream)), id(id) {}
    websocket::stream<beast::tcp_stream> socket;
    ConnectionId id;
    // The front element is the message being written. It must stay here until its write completes,
    // because the write's buffer points into it; appending to a deque does not move existing
    // elements.
    std::deque<std::string> outgoing;
    // Sum of the sizes in `outgoing`, including the message in flight.
    std::size_t outgoing_bytes = 0;
};

struct Reply {
    http::status status;
    std::string body;
    // A view, so it must refer to text that outlives the reply, as the constants above do.
    std::string_view content_type = kTextType;
};
struct Upgrade {};
using Route = std::variant<Reply, Upgrade>;

// Completion handler of each spawned coroutine: a null `failure` means it returned normally.
// Catching here keeps one connection's exception from leaving `io.run()` and ending the server.
void log_task_failure(std::exception_ptr failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        tarvex_platform::logging::error(kLog, "inspector connection failed: {}", error.what());
    } catch (...) {
        tarvex_platform::logging::error(kLog, "inspector connection failed");
    }
}

// Tells an absent header (nullopt) from an empty one. The view points into `request` and is valid
// while that lives.
std::optional<std::string_view> header(const Request& request, http::field field) {
    auto found = request.find(field);
    if (found == request.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
}

} // namespace

// Lives on the heap and stays put when its `unique_ptr` moves, so the thread, the coroutines and
// the posted handlers can hold a plain pointer to it.
struct InspectorServer::State {
    ServerOptions options;
    std::shared_ptr<Inbox> inbox;
    std::function<void()> notify;
    // The rest is touched on the server thread only (after start).
    std::uint64_t last_connection = 0;
    // Declared after the options, inbox and callback, so suspended coroutines, which are destroyed
    // with it, go before the things they refer to.
    asio::io_context io{1};
    // Declared after `io`, so its socket goes first.
    std::shared_ptr<Attached> attached;
    std::thread thread;

    [[nodiscard]] std::string authority() const {
        const std::string& address = options.listen.address;
        const bool is_v6 = address.find(':') != std::string::npos;
        if (is_v6) return fmt::format("[{}]:{}", address, options.listen.port);
        return fmt::format("{}:{}", address, options.listen.port);
    }
};

namespace {

using State = InspectorServer::State;

// The order of checks decides what a caller learns: the host is judged before any path is looked
// at, and an upgrade must name the target before its origin or the attached front end matters.
Route route(const State& state, const Request& request) {
    const std::optional<std::string_view> host = header(request, http::field::host);
    if (!host || !is_allowed_host(*host, state.options.listen)) {
        return Reply{http::status::forbidden, "host not allowed"};
    }
    const std::string_view target(request.target().data(), request.target().size());
    // `is_upgrade` is true for GET requests only, so the method check below is needed just for
    // plain requests.
    if (websocket::is_upgrade(request)) {
        // The whole request target must match, so an id followed by a query string is refused too.
        if (target != "/" + state.options.target.id) {
            return Reply{http::status::not_found, "no such target"};
        }
        if (!is_allowed_origin(header(request, http::field::origin),
                               state.options.allowed_origins)) {
            return Reply{http::status::forbidden, "origin not allowed"};
        }
        // An early answer for the common case; `attach` checks again, since another front end may
        // finish its handshake in between.
        if (state.attached) return Reply{http::status::conflict, "a debugger is already attached"};
        return Upgrade{};
    }
    if (request.method() != http::verb::get) {
        return Reply{http::status::method_not_allowed, "only GET is served"};
    }
    if (target == "/json" || target == "/json/list") {
        return Reply{http::status::ok, target_list_json(state.options.target, state.authority()),
                     kJsonType};
    }
    if (target == "/json/version") {
        return Reply{http::status::ok, version_json(state.options.v8_version), kJsonType};
    }
    return Reply{http::status::not_found, "not found"};
}

// Clients read until the server closes, so every answer ends the connection.
asio::awaitable<void> send_reply(beast::tcp_stream stream, unsigned version, Reply reply) {
    http::response<http::string_body> response{reply.status, version};
    response.set(http::field::content_type, reply.content_type);
    response.set(http::field::cache_control, "no-cache");
    response.keep_alive(false);
    response.body() = std::move(reply.body);
    // Derives Content-Length from the body, so it has to come after the body is set.
    response.prepare_payload();
    // The result is dropped: the connection ends whether or not the client got the answer. The
    // deadline set in `serve_connection` still covers this write.
    co_await http::async_write(stream, response, kAsTuple);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

void write_next(std::shared_ptr<Attached> attached) {
    attached->socket.text(true);
    // Taken before the handler's capture moves `attached` away; the buffer argument and the
    // capture may be evaluated in either order.
    Attached& front_end = *attached;
    front_end.socket.async_write(
        asio::buffer(front_end.outgoing.front()),
        [attached = std::move(attached)](beast::error_code failure, std::size_t) {
            // A failed write also fails the read loop, which reports the disconnection.
            if (failure) return;
            attached->outgoing_bytes -= attached->outgoing.front().size();
            attached->outgoing.pop_front();
            // Chains the writes, since a WebSocket stream allows one at a time. After a failed
            // write the front element stays queued, so `queue_write` does not see a size of 1
            // again and starts nothing on the dead socket.
            if (!attached->outgoing.empty()) write_next(attached);
        });
}

// Runs on the server thread. The new text counts towards the limit before it is queued, so a
// message that would cross it is dropped and the connection closed, which also ends the read loop.
void queue_write(const std::shared_ptr<Attached>& attached, std::string text) {
    attached->outgoing_bytes += text.size();
    if (attached->outgoing_bytes > kMaxPendingOutboundBytes) {
        tarvex_platform::logging::warn(kLog, "inspector front end {} reads too slowly; closing it",
                                       attached->id.value);
        beast::get_lowest_layer(attached->socket).close();
        return;
    }
    attached->outgoing.push_back(std::move(text));
    // A size of 1 means no write was in flight. With A queued and being written, B makes the size
    // 2 and just waits; when A completes it is popped and its handler starts B.
    if (attached->outgoing.size() == 1) write_next(attached);
}

// Reads protocol messages into the inbox until the front end goes away.
asio::awaitable<void> read_messages(State* state, std::shared_ptr<Attached> attached) {
    for (;;) {
        beast::flat_buffer buffer;
        auto [failure, size] = co_await attached->socket.async_read(buffer, kAsTuple);
        if (failure) break;
        // Protocol messages are text; binary ones are skipped without ending the session.
        if (!attached->socket.got_text()) continue;
        // A refused push ends the loop, and `attach` then closes the socket and reports the
        // disconnection.
        if (!state->inbox->push_message({attached->id, beast::buffers_to_string(buffer.data())})) {
            tarvex_platform::logging::warn(
                kLog, "inspector front end {} sends faster than the script serves it; closing it",
                attached->id.value);
            break;
        }
        state->notify();
    }
}

// The state owns the io_context, so it outlives every coroutine on it.
asio::awaitable<void> attach(State* state, beast::tcp_stream stream, Request request) {
    // Which page attached tells a front end's origin check from a missing one in the log.
    const std::string origin(header(request, http::field::origin).value_or("(none)"));
    // Ids start at 1 and are not reused within a server, so a late `send` for an earlier front end
    // cannot reach a later one.
    auto attached =
        std::make_shared<Attached>(std::move(stream), ConnectionId{++state->last_connection});
    attached->socket.read_message_max(kMaxInboundMessageBytes);
    attached->socket.set_option(
        websocket::stream_base::timeout::suggested(beast::role_type::server));
    // The request deadline is still set on the TCP stream and would cut a live session. The
    // WebSocket timeouts set above take over from here.
    beast::get_lowest_layer(attached->socket).expires_never();
    auto [failure] = co_await attached->socket.async_accept(request, kAsTuple);
    // Two upgrades may have raced through the handshake; the first one wins.
    if (failure || state->attached) co_return;
    // Nothing suspends between the check and this assignment, so two handshakes on the one thread
    // cannot both pass. The loser returns before any event is pushed, so the inbox sees no
    // disconnection without a connection.
    state->attached = attached;
    tarvex_platform::logging::info(kLog, "inspector front end {} attached from origin {}",
                                   attached->id.value, origin);
    state->inbox->push_event(FrontEndConnected{attached->id});
    state->notify();

    co_await read_messages(state, attached);

    // Frees the place for the next front end. There is no suspension before the event below, so
    // the inbox gets this disconnection ahead of the next connection.
    if (state->attached == attached) state->attached.reset();
    beast::error_code ignored;
    beast::get_lowest_layer(attached->socket).socket().close(ignored);
    tarvex_platform::logging::info(kLog, "inspector front end {} detached", attached->id.value);
    state->inbox->push_event(FrontEndDisconnected{attached->id});
    state->notify();
}

asio::awaitable<void> serve_connection(State* state, tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    parser.header_limit(kMaxRequestHeadBytes);
    parser.body_limit(kMaxRequestBodyBytes);
    // One deadline for reading the request and sending a plain reply, so an idle client cannot
    // hold a connection open.
    stream.expires_after(kRequestTimeout);
    auto [failure, size] = co_await http::async_read(stream, buffer, parser, kAsTuple);
    if (failure) co_return;
    Request request = parser.release();
    Route routed = route(*state, request);
    if (auto* reply = std::get_if<Reply>(&routed)) {
        if (reply->status != http::status::ok) {
            tarvex_platform::logging::warn(kLog, "inspector refused {} {}: {}",
                                           std::string(request.method_string()),
                                           std::string(request.target()), reply->body);
        }
        co_await send_reply(std::move(stream), request.version(), std::move(*reply));
        co_return;
    }
    // The upgrade request is already read, so it is handed on for the handshake to answer.
    co_await attach(state, std::move(stream), std::move(request));
}

asio::awaitable<void> accept_connections(State* state, tcp::acceptor acceptor) {
    for (;;) {
        auto [failure, socket] = co_await acceptor.async_accept(kAsTuple);
        if (failure == asio::error::operation_aborted) co_return;
        if (failure) {
            tarvex_platform::logging::warn(kLog, "inspector cannot accept: {}", failure.message());
            continue;
        }
        // Each connection gets its own coroutine, so a slow client does not delay the next accept.
        asio::co_spawn(state->io, serve_connection(state, std::move(socket)), log_task_failure);
    }
}

tarvex_platform::Result<tcp::acceptor> listen(asio::io_context& io, const ListenEndpoint& where) {
    boost::system::error_code failure;
    // Parses numeric addresses only; a name such as "localhost" is reported as invalid.
    const asio::ip::address address = asio::ip::make_address(where.address, failure);
    if (failure) {
        return std::unexpected(
            tarvex_platform::Error(fmt::format("invalid inspector address `{}`", where.address)));
    }
    if (!address.is_loopback()) {
        return std::unexpected(tarvex_platform::Error(fmt::format(
            "the inspector listens on loopback addresses only, not {}", where.address)));
    }
    const tcp::endpoint endpoint(address, where.port);
    tcp::acceptor acceptor(io);
    // Stops at the first step that fails, so `failure` holds that step's error.
    if (acceptor.open(endpoint.protocol(), failure) || acceptor.bind(endpoint, failure) ||
        acceptor.listen(asio::socket_base::max_listen_connections, failure)) {
        return std::unexpected(tarvex_platform::Error(
            fmt::format("cannot listen on {} port {}", where.address, where.port),
            tarvex_platform::os_error(failure)));
    }
    return acceptor;
}

} // namespace

tarvex_platform::Result<std::unique_ptr<InspectorServer>>
InspectorServer::start(ServerOptions options, std::shared_ptr<Inbox> inbox,
                       std::function<void()> notify) {
    auto state = std::make_unique<State>();
    auto acceptor = listen(state->io, options.listen);
    if (!acceptor) return std::unexpected(std::move(acceptor.error()));
    boost::system::error_code failure;
    const tcp::endpoint bound = acceptor->local_endpoint(failure);
    if (failure) {
        return std::unexpected(tarvex_platform::Error("cannot read the inspector's bound address",
                                                      tarvex_platform::os_error(failure)));
    }
    // Replaces the requested port with the bound one: port 0 becomes, say, 49160. This has to
    // precede the spawn and the thread, as the addresses and the host check read it.
    options.listen = {.address = bound.address().to_string(), .port = bound.port()};
    state->options = std::move(options);
    state->inbox = std::move(inbox);
    state->notify = std::move(notify);
    // Queued before the thread starts, so `run()` finds work and does not return at once.
    asio::co_spawn(state->io, accept_connections(state.get(), std::move(*acceptor)),
                   log_task_failure);
    // The path is the secret; the log shows where to look, the owner hands out the address.
    tarvex_platform::logging::info(kLog, "inspector listening on {}", state->authority());
    state->thread = std::thread([state = state.get()] {
        try {
            state->io.run();
        } catch (const std::exception& error) {
            tarvex_platform::logging::error(kLog, "inspector server stopped: {}", error.what());
        } catch (...) {
            tarvex_platform::logging::error(kLog, "inspector server stopped");
        }
    });
    return std::unique_ptr<InspectorServer>(new InspectorServer(std::move(state)));
}

InspectorServer::InspectorServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

InspectorServer::~InspectorServer() {
    // Pending handlers are abandoned, not finished. The join must follow before `state_` is freed,
    // as the thread uses it through a plain pointer.
    state_->io.stop();
    state_->thread.join();
    state_->attached.reset();
}

const ListenEndpoint& InspectorServer::endpoint() const { return state_->options.listen; }

std::string InspectorServer::websocket_url() const {
    return fmt::format("ws://{}/{}", state_->authority(), state_->options.target.id);
}

std::string InspectorServer::discovery_url() const {
    return fmt::format("http://{}/json/list", state_->authority());
}

void InspectorServer::send(ConnectionId connection, std::string text) {
    asio::post(state_->io, [state = state_.get(), connection, text = std::move(text)]() mutable {
        // Checked when the handler runs, not when `send` is called: the front end may have changed
        // in between.
        if (!state->attached || state->attached->id != connection) return;
        queue_write(state->attached, std::move(text));
    });
}

} // namespace tarvex_jsrt::inspector
