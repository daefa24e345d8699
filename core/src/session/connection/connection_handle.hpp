#pragma once

#include "channel/oneshot.hpp"
#include "channel/unbounded.hpp"
#include "error/error.hpp"
#include "session/connection/connection_event_sender.hpp"
#include "session/connection/connection_generation.hpp"
#include "session/connection/outbound_data.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>

namespace tarvex_core::session::connection {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// The value of the signal that stops a connection task; dropping its sender stops it too.
struct ShutdownSignal {};

/// Where a session finds the outbound channel of its live connection. Shared by the handle and
/// the one task it was made for: the task fills it once connected and empties it when it ends.
/// Only a weak sender is kept here, so a task that has ended can no longer be written to.
struct SocketSlot {
    std::shared_mutex mutex;
    std::optional<tarvex_platform::channel::WeakUnboundedSender<OutboundData>> outbound;
};

/// Run once by a connection task right after it has connected, on the session's runtime
/// thread; it can only queue work for the runtime.
using OnConnect = std::move_only_function<void()>;

class ConnectionHandle;
struct ConnectRequest;

/// Queues `data` for the newest connection started through `handle`. Success means queued,
/// not delivered. Fails with "Socket no longer exists" while that connection is not up (still
/// connecting, failed or ended), and with "Socket tx is not upgradeable" when it ended after
/// the slot was read. Any thread.
[[nodiscard]] Result<void> connection_socket_send(const ConnectionHandle& handle,
                                                  OutboundData data);

/// The session runtime's hold on its connection task: the way to write to the socket and to
/// stop the task. Lives in the runtime state on the session's runtime thread and survives a
/// script reload. Dropping it stops its task and releases its runtime sender.
class ConnectionHandle {
public:
    /// A handle with no task yet; `raw_capture` is the session's flag for keeping the raw
    /// form of received lines, which the connection only reads.
    ConnectionHandle(ConnectionEventSender runtime_tx,
                     std::shared_ptr<const std::atomic<bool>> raw_capture);
    ConnectionHandle(ConnectionHandle&&) noexcept = default;
    ConnectionHandle& operator=(ConnectionHandle&&) noexcept = default;

    /// The callback the next spawned task runs right after connecting (and never, if it is
    /// replaced or stopped before that); a callback stored before is dropped.
    void set_on_connect(OnConnect callback);

    /// Stops the task: it ends at its next wait with "Disconnected.", or, still connecting,
    /// gives up silently. Nothing happens the second time, or before any spawn.
    void signal_shutdown();

    /// Whether the newest task's socket takes writes: true from the moment it connected (before
    /// the runtime has seen its `Connected`, so an auto-login queued then is sent) until it ends.
    [[nodiscard]] bool socket_ready() const;

    /// The generation of the newest task started through this handle; 0 before the first.
    [[nodiscard]] ConnectionGeneration generation() const { return generation_; }

private:
    friend void connection_spawn(ConnectionHandle& handle,
                                 const boost::asio::any_io_executor& executor,
                                 ConnectRequest request);
    friend Result<void> connection_socket_send(const ConnectionHandle& handle, OutboundData data);

    std::optional<tarvex_platform::channel::OneshotSender<ShutdownSignal>> shutdown_;
    ConnectionEventSender runtime_tx_;
    std::shared_ptr<SocketSlot> socket_slot_;
    std::shared_ptr<const std::atomic<bool>> raw_capture_;
    OnConnect on_connect_;
    ConnectionGeneration generation_;
};

} // namespace tarvex_core::session::connection
