#include "testing/flood_server.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace tarvex_testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Enough lines per write to keep loopback busy, few enough to keep the buffer small.
constexpr std::size_t kLinesPerWrite = 1024;
constexpr std::uint8_t kIac = 255;
// WILL, WONT, DO and DONT: a three-byte command.
constexpr std::uint8_t kFirstNegotiation = 251;
constexpr std::array<std::string_view, 6> kColours = {"31", "32", "33", "1;34", "35", "36"};

} // namespace

std::string FloodServer::line_text(std::size_t number) {
    return fmt::format("Flood line {:07} of the storm: rain hammers the road.", number);
}

FloodServer::FloodServer(std::size_t lines)
    : lines_(lines), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      port_(acceptor_.local_endpoint().port()) {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (error) return;
        client_.emplace(std::move(socket));
        read();
        write_more();
    });
    thread_ = std::thread([this] { io_.run(); });
}

FloodServer::~FloodServer() {
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        if (client_) client_->close(ignored);
    });
    thread_.join();
}

std::optional<FloodServer::Clock::time_point>
FloodServer::received_at(std::string_view line) const {
    std::lock_guard lock(received_mutex_);
    const auto found = std::ranges::find(received_, line, &ReceivedLine::text);
    if (found == received_.end()) return std::nullopt;
    return found->at;
}

std::size_t FloodServer::lines_received() const {
    std::lock_guard lock(received_mutex_);
    return received_.size();
}

void FloodServer::write_more() {
    if (next_line_ == lines_) {
        flood_done_.store(true, std::memory_order_release);
        return;
    }
    write_buffer_.clear();
    const std::size_t end = std::min(lines_, next_line_ + kLinesPerWrite);
    for (; next_line_ < end; ++next_line_) {
        fmt::format_to(std::back_inserter(write_buffer_), "\x1b[{}m{}\x1b[0m\r\n",
                       kColours[next_line_ % kColours.size()], line_text(next_line_));
    }
    asio::async_write(*client_, asio::buffer(write_buffer_),
                      [this](boost::system::error_code error, std::size_t written) {
                          if (error) return;
                          bytes_written_.fetch_add(written, std::memory_order_acq_rel);
                          write_more();
                      });
}

void FloodServer::read() {
    client_->async_read_some(asio::buffer(read_buffer_),
                             [this](boost::system::error_code error, std::size_t size) {
                                 if (error) return;
                                 take_in({read_buffer_.data(), size});
                                 read();
                             });
}

void FloodServer::take_in(std::string_view bytes) {
    const Clock::time_point now = Clock::now();
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        if (telnet_bytes_to_skip_ > 0) {
            // A command's verb decides whether an option byte follows.
            telnet_bytes_to_skip_ =
                telnet_bytes_to_skip_ == 2 && value >= kFirstNegotiation ? 1 : 0;
            continue;
        }
        if (value == kIac) {
            telnet_bytes_to_skip_ = 2;
            continue;
        }
        if (byte == '\r') continue;
        if (byte != '\n') {
            partial_ += byte;
            continue;
        }
        std::lock_guard lock(received_mutex_);
        received_.push_back({std::exchange(partial_, {}), now});
    }
}

} // namespace tarvex_testing
