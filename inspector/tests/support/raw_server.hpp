#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_inspector::testing {

/// What the server does once it has read a request's head.
struct RawAnswer {
    /// Sent as is: status line, headers and body, right or wrong.
    std::string bytes;
    /// Sent `chunk_bytes` at a time with `gap` between (0: all at once).
    std::size_t chunk_bytes = 0;
    std::chrono::milliseconds gap{0};
    /// Sends `bytes` over and over and never closes.
    bool endless = false;
};

struct RawServerOptions {
    /// 0: a free port.
    std::uint16_t port = 0;
    /// Listens only this long after construction; refused connects before.
    std::chrono::milliseconds listen_after{0};
};

/// A TCP server on 127.0.0.1 for the discovery tests, on a thread of its own: answers every
/// connection with `answer` and records each request's head. Closes a connection after its
/// answer unless the answer is endless.
class RawServer {
public:
    explicit RawServer(RawAnswer answer, RawServerOptions options = {});
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    /// "127.0.0.1:<port>".
    [[nodiscard]] std::string address() const;
    /// The request heads read so far, with their blank line.
    [[nodiscard]] std::vector<std::string> requests() const;
    /// When the server started listening; the epoch while it has not.
    [[nodiscard]] std::chrono::steady_clock::time_point listening_since() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

/// An HTTP/1.0 answer with status line `status` and body `body`.
[[nodiscard]] std::string http_answer(std::string_view status, std::string_view body);

} // namespace tarvex_inspector::testing
