#include "support/raw_server.hpp"

#include "testing/ports.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace tarvex_inspector::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

struct RawServer::State {
    RawAnswer answer;
    RawServerOptions options;
    asio::io_context io;
    std::atomic<std::uint16_t> port{0};
    std::atomic<std::chrono::steady_clock::time_point> listening_since{};
    mutable std::mutex mutex;
    std::vector<std::string> requests;
    std::thread thread;
};

namespace {

constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<void> send_answer(RawServer::State* state, tcp::socket socket) {
    const RawAnswer& answer = state->answer;
    asio::steady_timer gap(socket.get_executor());
    do {
        const std::size_t step = answer.chunk_bytes == 0 ? answer.bytes.size() : answer.chunk_bytes;
        for (std::size_t at = 0; at < answer.bytes.size(); at += step) {
            const std::size_t size = std::min(step, answer.bytes.size() - at);
            auto [failed, written] = co_await asio::async_write(
                socket, asio::buffer(answer.bytes.data() + at, size), kAsTuple);
            if (failed) co_return;
            if (answer.gap.count() == 0) continue;
            gap.expires_after(answer.gap);
            co_await gap.async_wait(kAsTuple);
        }
    } while (answer.endless);
}

asio::awaitable<void> serve(RawServer::State* state, tcp::socket socket) {
    std::string head;
    auto [failed, size] =
        co_await asio::async_read_until(socket, asio::dynamic_buffer(head), "\r\n\r\n", kAsTuple);
    if (failed) co_return;
    {
        const std::scoped_lock lock(state->mutex);
        state->requests.push_back(head.substr(0, size));
    }
    co_await send_answer(state, std::move(socket));
}

void listen_on(RawServer::State& state, tcp::acceptor& acceptor) {
    const tcp::endpoint where(asio::ip::address_v4::loopback(), state.port.load());
    acceptor.open(where.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(where);
    acceptor.listen();
    state.listening_since = std::chrono::steady_clock::now();
}

// Without a delay the server listens before its constructor returns, so no connect can come
// too early.
asio::awaitable<void> accept_all(RawServer::State* state) {
    tcp::acceptor acceptor(state->io);
    if (state->options.listen_after.count() == 0) {
        listen_on(*state, acceptor);
    } else {
        asio::steady_timer later(state->io, state->options.listen_after);
        co_await later.async_wait(kAsTuple);
        listen_on(*state, acceptor);
    }
    for (;;) {
        auto [failed, socket] = co_await acceptor.async_accept(kAsTuple);
        if (failed) co_return;
        asio::co_spawn(state->io, serve(state, std::move(socket)), asio::detached);
    }
}

} // namespace

RawServer::RawServer(RawAnswer answer, RawServerOptions options)
    : state_(std::make_unique<State>()) {
    state_->answer = std::move(answer);
    state_->options = options;
    // The port is settled before the listener exists, so a late server's address is known
    // from the start.
    state_->port = options.port != 0 ? options.port : tarvex_testing::closed_port();
    // The coroutines hold the state by pointer: it outlives them, as the destructor joins the
    // thread before the io_context and its frames go.
    asio::co_spawn(state_->io, accept_all(state_.get()), asio::detached);
    if (options.listen_after.count() == 0) state_->io.poll_one();
    state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

RawServer::~RawServer() {
    state_->io.stop();
    state_->thread.join();
}

std::uint16_t RawServer::port() const { return state_->port; }

std::string RawServer::address() const { return fmt::format("127.0.0.1:{}", port()); }

std::vector<std::string> RawServer::requests() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->requests;
}

std::chrono::steady_clock::time_point RawServer::listening_since() const {
    return state_->listening_since;
}

std::string http_answer(std::string_view status, std::string_view body) {
    return fmt::format("{}\r\nContent-Type: application/json\r\n\r\n{}", status, body);
}

} // namespace tarvex_inspector::testing
