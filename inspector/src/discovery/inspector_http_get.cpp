/*
 * Makes one HTTP request over a fresh TCP connection and hands the raw answer to
 * discovery_answer_body. Resolving, connecting and sending block without a time limit of their
 * own; only receiving runs asynchronously, so that it can be cut off by time and size. The
 * server's close marks the end of the answer, which is why the request asks for it.
 */
#include "discovery/inspector_http_get.hpp"

#include "discovery/discovery_answer.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include <array>
#include <functional>
#include <optional>

namespace tarvex_inspector::discovery {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using tarvex_platform::Error;
using tarvex_platform::Result;

struct HostAndPort {
    std::string host;
    std::string port;
};

// "[v6]:port" keeps the brackets out of the host; any other text splits at its last colon, so
// a bare IPv6 literal without brackets reads as a host and a port the resolver refuses.
Result<HostAndPort> split_address(std::string_view address) {
    if (address.starts_with('[')) {
        const std::size_t close = address.find(']');
        // substr may start exactly at the end, so "[::1]" yields an empty piece here and is
        // refused rather than throwing.
        if (close == std::string_view::npos || address.substr(close + 1, 1) != ":") {
            return std::unexpected(Error("invalid socket address: expected [address]:port"));
        }
        // For "[::1]:9229" the bracket closes at index 4, so the host is the 3 characters from
        // index 1 and the port starts at index 6.
        return HostAndPort{std::string(address.substr(1, close - 1)),
                           std::string(address.substr(close + 2))};
    }
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) {
        return std::unexpected(Error("invalid socket address: expected host:port"));
    }
    return HostAndPort{std::string(address.substr(0, colon)),
                       std::string(address.substr(colon + 1))};
}

Result<void> connect_to(tcp::socket& socket, std::string_view address) {
    // Puts the address in front of each cause, so parsing, resolving and connecting failures share
    // one outer message.
    const auto connect_error = [&](Error cause) {
        return std::unexpected(
            Error(fmt::format("connect to inspector at {}", address), std::move(cause)));
    };
    auto parts = split_address(address);
    if (!parts) return connect_error(std::move(parts.error()));
    tcp::resolver resolver(socket.get_executor());
    boost::system::error_code failure;
    // numeric_service makes the resolver take the port as a number only, so a service name such as
    // "http" fails here.
    const auto found =
        resolver.resolve(parts->host, parts->port, tcp::resolver::numeric_service, failure);
    if (failure) return connect_error(tarvex_platform::os_error(failure));
    // Tries the resolved endpoints in turn until one accepts; `failure` is set only when none
    // does.
    asio::connect(socket, found, failure);
    if (failure) return connect_error(tarvex_platform::os_error(failure));
    return {};
}

// Reads until the server closes, all reads together bounded by `limits`.
Result<std::string> receive_all(asio::io_context& io, tcp::socket& socket,
                                const AttemptLimits& limits) {
    std::string received;
    // The handlers below refer to this buffer and the other locals by reference, so none may still
    // be pending when the function returns.
    std::array<char, 16 * 1024> chunk{};
    // Stays empty while reading goes on; a value means that the reads have stopped, which tells an
    // end from a timeout.
    std::optional<boost::system::error_code> ended;
    bool too_large = false;
    // A std::function because the handler has to call it again by name for the next read.
    std::function<void()> read_more = [&] {
        socket.async_read_some(asio::buffer(chunk),
                               [&](boost::system::error_code failure, std::size_t size) {
                                   if (failure) {
                                       ended = failure;
                                       return;
                                   }
                                   received.append(chunk.data(), size);
                                   // Tested after the append, so `received` can exceed the limit
                                   // by up to one chunk before reading stops. An answer of exactly
                                   // the limit is allowed.
                                   if (received.size() > limits.max_answer_bytes) {
                                       too_large = true;
                                       // `failure` holds success here; storing it only marks the
                                       // reading as over, so this is not taken for a timeout.
                                       ended = failure;
                                       return;
                                   }
                                   // The next read starts only after the chunk has been copied, so
                                   // one buffer is enough.
                                   read_more();
                               });
    };
    read_more();
    // Returns early once no read is left to wait for, otherwise when the limit is reached. The
    // limit covers all the reads together and does not restart with each chunk.
    io.run_for(limits.receive_limit);
    if (!ended) {
        boost::system::error_code ignored;
        socket.cancel(ignored);
        // run() returns only when no handler is left; going back without it would leave the
        // cancelled read referring to dead locals.
        io.run();
        return std::unexpected(
            tarvex_platform::os_error(boost::system::error_code(asio::error::timed_out)));
    }
    // Has to precede the eof test: after an oversized answer `ended` holds a success code, which
    // would be reported as a system error.
    if (too_large) return std::unexpected(Error("inspector /json answer too large"));
    // End of file is the normal finish; any other code, such as a connection reset, discards what
    // has been received.
    if (*ended != asio::error::eof) return std::unexpected(tarvex_platform::os_error(*ended));
    return received;
}

} // namespace

// HTTP/1.0 with "Connection: close" has the server end the connection after its answer, the end
// that receive_all waits for. The path and address go in unescaped.
std::string discovery_request(std::string_view inspector_addr, std::string_view path) {
    return fmt::format("GET {} HTTP/1.0\r\nHost: {}\r\nAccept: application/json\r\n"
                       "Connection: close\r\n\r\n",
                       path, inspector_addr);
}

Result<std::string> inspector_http_get(std::string_view inspector_addr, std::string_view path,
                                       AttemptLimits limits) {
    // Must be declared before the socket, which uses it and so has to be destroyed first.
    asio::io_context io;
    tcp::socket socket(io);
    if (auto connected = connect_to(socket, inspector_addr); !connected) {
        return std::unexpected(std::move(connected.error()));
    }
    boost::system::error_code failure;
    // The temporary request string lives until the end of this statement, which is long enough
    // because the write blocks until everything is sent or fails.
    asio::write(socket, asio::buffer(discovery_request(inspector_addr, path)), failure);
    if (failure) return std::unexpected(tarvex_platform::os_error(failure));
    auto received = receive_all(io, socket, limits);
    if (!received) return std::unexpected(std::move(received.error()));
    return discovery_answer_body(*received);
}

} // namespace tarvex_inspector::discovery
