/*
 * Serves one stored byte stream to one client while counting the line feeds that come back.
 * Accepting, reading, writing and the pacing timer are handlers on a single io_context thread, so
 * they share the socket and the write position without locks. Other threads see only the atomic
 * line count and the fixed port.
 */
#include "support/stream_server.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

namespace tarvex_bench {

namespace asio = boost::asio;
using asio::ip::tcp;

// Port 0 lets the system pick a free one, which is then read back from the acceptor. The accept is
// queued before the thread starts, because run() returns at once when it has no work.
StreamServer::StreamServer(std::shared_ptr<const std::string> stream,
                           std::optional<StreamPacing> pacing)
    : stream_(std::move(stream)), pacing_(std::move(pacing)),
      acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      port_(acceptor_.local_endpoint().port()) {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (error) return;
        client_.emplace(std::move(socket));
        read();
        // Pacing without gaps takes the single write below, since write_next_piece divides by the
        // number of gaps.
        if (pacing_ && !pacing_->gaps.empty()) {
            write_next_piece();
            return;
        }
        asio::async_write(*client_, asio::buffer(*stream_),
                          [](boost::system::error_code, std::size_t) {});
    });
    thread_ = std::thread([this] { io_.run(); });
}

StreamServer::~StreamServer() {
    // The closing is posted so that the socket is touched only on its own thread. Pending
    // operations then end with an error, their handlers queue nothing more, run() returns and the
    // join can finish.
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        gap_.cancel();
        if (client_) client_->close(ignored);
    });
    thread_.join();
}

bool StreamServer::heard_within(std::size_t lines, std::chrono::seconds timeout,
                                std::chrono::microseconds poll) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (lines_received() < lines) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

void StreamServer::write_next_piece() {
    if (written_ == stream_->size()) return;
    // A stream of 150000 bytes in pieces of 65536 goes out as 65536, 65536 and 18928. With gaps of
    // 5 and 20 ms the waits are 5, 20 and 5; after the last one the check above ends the chain.
    const std::size_t size = std::min(pacing_->piece_bytes, stream_->size() - written_);
    asio::async_write(*client_, asio::buffer(stream_->data() + written_, size),
                      [this](boost::system::error_code error, std::size_t written) {
                          if (error) return;
                          written_ += written;
                          gap_.expires_after(pacing_->gaps[pieces_++ % pacing_->gaps.size()]);
                          gap_.async_wait([this](boost::system::error_code waited) {
                              if (!waited) write_next_piece();
                          });
                      });
}

void StreamServer::read() {
    client_->async_read_some(
        asio::buffer(read_buffer_), [this](boost::system::error_code error, std::size_t size) {
            if (error) return;
            const std::string_view bytes(read_buffer_.data(), size);
            // Counting line feeds needs no buffer for partial lines: a line split over two reads
            // counts once, when its end arrives.
            lines_received_.fetch_add(static_cast<std::size_t>(std::ranges::count(bytes, '\n')),
                                      std::memory_order_release);
            read();
        });
}

} // namespace tarvex_bench
