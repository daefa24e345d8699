#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/mpsc_state.hpp"
#include "channel/mpsc.hpp"

#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace tarvex_platform::channel {

/// A sending end of an unbounded many-to-one channel. Copies are further senders; each may live
/// on any thread, and sending never waits. The receiver sees "closed" once every strong sender
/// is gone; `downgrade` gives a sender that does not count.
template <typename T> class UnboundedSender {
public:
    using Value = T;

    explicit UnboundedSender(detail::SenderHandle<T> handle) : handle_(std::move(handle)) {}
    UnboundedSender(const UnboundedSender& other) : handle_(other.handle_.clone()) {}
    UnboundedSender& operator=(const UnboundedSender& other) {
        if (this != &other) handle_ = other.handle_.clone();
        return *this;
    }
    UnboundedSender(UnboundedSender&&) noexcept = default;
    UnboundedSender& operator=(UnboundedSender&&) noexcept = default;

    /// Queues `value`; fails, handing it back, only when the receiver is closed or gone.
    SendResult<T> send(T value) const {
        auto& state = *handle_.state();
        std::lock_guard lock(state.mutex);
        return detail::to_send_result(state.offer(value, handle_.id()), value);
    }

    WeakSender<UnboundedSender> downgrade() const {
        return WeakSender<UnboundedSender>(handle_.state());
    }

private:
    detail::SenderHandle<T> handle_;
};

template <typename T> using WeakUnboundedSender = WeakSender<UnboundedSender<T>>;

/// A new unbounded channel: its first sender and its receiver.
template <typename T> std::pair<UnboundedSender<T>, MpscReceiver<T>> make_unbounded() {
    auto state = std::make_shared<detail::MpscState<T>>(std::numeric_limits<std::size_t>::max());
    return {UnboundedSender<T>(detail::SenderHandle<T>::first(state)), MpscReceiver<T>(state)};
}

} // namespace tarvex_platform::channel
