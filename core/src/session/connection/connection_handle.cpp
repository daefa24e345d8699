#include "session/connection/connection_handle.hpp"

#include <mutex>
#include <utility>

namespace tarvex_core::session::connection {

ConnectionHandle::ConnectionHandle(ConnectionEventSender runtime_tx,
                                   std::shared_ptr<const std::atomic<bool>> raw_capture)
    : runtime_tx_(std::move(runtime_tx)), socket_slot_(std::make_shared<SocketSlot>()),
      raw_capture_(std::move(raw_capture)) {}

void ConnectionHandle::set_on_connect(OnConnect callback) { on_connect_ = std::move(callback); }

void ConnectionHandle::signal_shutdown() {
    if (!shutdown_) return;
    auto sender = std::move(*shutdown_);
    shutdown_.reset();
    // A refused send means the task has already ended, which is what was asked for.
    (void)std::move(sender).send(ShutdownSignal{});
}

bool ConnectionHandle::socket_ready() const {
    std::shared_lock lock(socket_slot_->mutex);
    return socket_slot_->outbound.has_value();
}

Result<void> connection_socket_send(const ConnectionHandle& handle, OutboundData data) {
    std::shared_lock lock(handle.socket_slot_->mutex);
    if (!handle.socket_slot_->outbound) {
        return std::unexpected(Error("Socket no longer exists"));
    }
    const auto sender = handle.socket_slot_->outbound->upgrade();
    if (!sender) return std::unexpected(Error("Socket tx is not upgradeable"));
    // Refused only when the task closed its channel on the way out after the upgrade.
    if (!sender->send(std::move(data))) return std::unexpected(Error("Socket no longer exists"));
    return {};
}

} // namespace tarvex_core::session::connection
