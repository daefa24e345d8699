#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_jsrt::inspector {

/// Names one front-end connection, so answers meant for a closed one are not sent to its
/// successor.
struct ConnectionId {
    std::uint64_t value = 0;
    auto operator<=>(const ConnectionId&) const = default;
};

struct FrontEndConnected {
    ConnectionId connection;
};
struct FrontEndMessage {
    ConnectionId connection;
    std::string text;
};
struct FrontEndDisconnected {
    ConnectionId connection;
};
using InboxItem = std::variant<FrontEndConnected, FrontEndMessage, FrontEndDisconnected>;

/// What the server thread hands to the session thread, in arrival order. Thread-safe.
class Inbox {
public:
    /// Queues a message; false (nothing queued) when `kMaxPendingInboundMessages` wait already.
    [[nodiscard]] bool push_message(FrontEndMessage message);
    /// Queues a connection change; always accepted, as each connection makes at most two.
    void push_event(InboxItem event);
    /// The oldest item, taken out; nothing when the inbox is empty. One at a time, because
    /// serving an item may pause script, and the items after it are served while it waits.
    [[nodiscard]] std::optional<InboxItem> take();
    /// Blocks until something is queued or `timeout` passes.
    void wait_for(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<InboxItem> items_;
    std::size_t messages_ = 0;
};

} // namespace tarvex_jsrt::inspector
