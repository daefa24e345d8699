#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex_testing {

/// A game server on 127.0.0.1 that floods its one client from a thread of its own: `lines`
/// numbered lines, each in SGR colour and ended by CR LF, written as fast as the client reads
/// them, after which it keeps the connection open. It notes when each line the client sends
/// arrives. It hangs up when it is destroyed, which joins its thread.
class FloodServer {
public:
    using Clock = std::chrono::steady_clock;

    explicit FloodServer(std::size_t lines);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    /// The text of flood line `number` (from 0) as a client shows it, without its colour.
    [[nodiscard]] static std::string line_text(std::size_t number);

    [[nodiscard]] std::uint16_t port() const { return port_; }
    /// Bytes of the flood written so far; any thread.
    [[nodiscard]] std::size_t bytes_written() const {
        return bytes_written_.load(std::memory_order_acquire);
    }
    /// Every flood line has been written.
    [[nodiscard]] bool flood_done() const { return flood_done_.load(std::memory_order_acquire); }
    /// When the client's line `line` (CR LF and telnet commands left out) first arrived, once it
    /// has; any thread.
    [[nodiscard]] std::optional<Clock::time_point> received_at(std::string_view line) const;
    /// How many lines the client has sent so far; any thread.
    [[nodiscard]] std::size_t lines_received() const;

private:
    struct ReceivedLine {
        std::string text;
        Clock::time_point at;
    };

    void read();
    void take_in(std::string_view bytes);
    void write_more();

    const std::size_t lines_;
    std::size_t next_line_ = 0;
    std::string write_buffer_;
    boost::asio::io_context io_{1};
    boost::asio::ip::tcp::acceptor acceptor_;
    std::optional<boost::asio::ip::tcp::socket> client_;
    std::array<char, 4096> read_buffer_{};
    std::string partial_;
    std::size_t telnet_bytes_to_skip_ = 0;
    mutable std::mutex received_mutex_;
    std::vector<ReceivedLine> received_;
    std::atomic<std::size_t> bytes_written_{0};
    std::atomic<bool> flood_done_{false};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

} // namespace tarvex_testing
