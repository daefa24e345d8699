#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_bench {

/// How a server's writes reach the client over a real link: in pieces that end anywhere, with
/// gaps between them.
struct StreamPacing {
    std::size_t piece_bytes = 64 * 1024;
    /// After each piece the next gap, going round.
    std::vector<std::chrono::milliseconds> gaps;
};

/// A game server on 127.0.0.1 with a thread of its own: it accepts one client, writes the
/// whole stream to it as fast as the client reads (or paced), and counts the lines the client
/// sends. It hangs up when it is destroyed, which joins its thread.
class StreamServer {
public:
    explicit StreamServer(std::shared_ptr<const std::string> stream,
                          std::optional<StreamPacing> pacing = std::nullopt);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    /// Lines (LF ended) received from the client so far; any thread.
    [[nodiscard]] std::size_t lines_received() const {
        return lines_received_.load(std::memory_order_acquire);
    }
    /// Waits until `lines` lines have arrived, looking every `poll` so as not to compete for a
    /// core with the session's threads; false when they did not within `timeout`.
    [[nodiscard]] bool
    heard_within(std::size_t lines, std::chrono::seconds timeout,
                 std::chrono::microseconds poll = std::chrono::milliseconds(1)) const;

private:
    void read();
    void write_next_piece();

    std::shared_ptr<const std::string> stream_;
    std::optional<StreamPacing> pacing_;
    std::size_t written_ = 0;
    std::size_t pieces_ = 0;
    boost::asio::io_context io_{1};
    boost::asio::ip::tcp::acceptor acceptor_;
    std::optional<boost::asio::ip::tcp::socket> client_;
    boost::asio::steady_timer gap_{io_};
    std::array<char, 4096> read_buffer_{};
    std::atomic<std::size_t> lines_received_{0};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

} // namespace tarvex_bench
