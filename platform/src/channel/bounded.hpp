#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/mpsc_state.hpp"
#include "channel/detail/wait_set.hpp"
#include "channel/mpsc.hpp"

#include <boost/asio/awaitable.hpp>

#include <cassert>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_platform::channel {

/// A sending end of a bounded many-to-one channel. Copies are further senders; each may live on
/// any thread. The channel holds `capacity` messages, plus one more per sender: a sender whose
/// message went past the capacity may not send again until the receiver takes a message. So a
/// fresh copy can always hand over one message at once, and the queue still stays bounded.
/// The receiver sees "closed" once every strong sender is gone.
template <typename T> class BoundedSender {
public:
    using Value = T;
    using State = detail::MpscState<T>;

    explicit BoundedSender(detail::SenderHandle<T> handle) : handle_(std::move(handle)) {}
    BoundedSender(const BoundedSender& other) : handle_(other.handle_.clone()) {}
    BoundedSender& operator=(const BoundedSender& other) {
        if (this != &other) handle_ = other.handle_.clone();
        return *this;
    }
    BoundedSender(BoundedSender&&) noexcept = default;
    BoundedSender& operator=(BoundedSender&&) noexcept = default;

    /// Queues `value`, waiting while the channel is full; fails, handing the value back, when
    /// the receiver is closed or gone. The pending send keeps the channel open even if this
    /// sender is dropped meanwhile. Cancelled, it throws `operation_aborted` without sending.
    boost::asio::awaitable<SendResult<T>> send(T value) const {
        return detail::wait_async(handle_.state(), &State::sending,
                                  Attempt{handle_.share(), std::move(value)});
    }
    /// Queues `value` if there is room: fails with "full" or "closed", handing the value back.
    SendResult<T> try_send(T value) const {
        auto& state = *handle_.state();
        std::lock_guard lock(state.mutex);
        return detail::to_send_result(state.offer(value, handle_.id()), value);
    }
    /// `send` for a plain thread: blocks while the channel is full.
    SendResult<T> blocking_send(T value) const {
        return detail::wait_blocking(*handle_.state(), &State::sending,
                                     Attempt{handle_.share(), std::move(value)});
    }

    /// Whether the receiver closed or is gone, so that nothing sent will ever be taken.
    [[nodiscard]] bool is_closed() const {
        auto& state = *handle_.state();
        std::lock_guard lock(state.mutex);
        return state.closed;
    }

    WeakSender<BoundedSender> downgrade() const {
        return WeakSender<BoundedSender>(handle_.state());
    }

private:
    // One waiting send: offers its value each time the channel frees room.
    struct Attempt {
        detail::SenderHandle<T> sender;
        T value;

        std::optional<SendResult<T>> operator()(State& state) {
            const detail::Offer offer = state.offer(value, sender.id());
            if (offer == detail::Offer::Full) return std::nullopt;
            return detail::to_send_result(offer, value);
        }
    };

    detail::SenderHandle<T> handle_;
};

template <typename T> using WeakBoundedSender = WeakSender<BoundedSender<T>>;

/// A new bounded channel of at least one message: its first sender and its receiver.
template <typename T>
std::pair<BoundedSender<T>, MpscReceiver<T>> make_bounded(std::size_t capacity) {
    assert(capacity > 0);
    auto state = std::make_shared<detail::MpscState<T>>(capacity);
    return {BoundedSender<T>(detail::SenderHandle<T>::first(state)), MpscReceiver<T>(state)};
}

} // namespace tarvex_platform::channel
