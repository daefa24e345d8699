#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/wait_set.hpp"

#include <boost/asio/awaitable.hpp>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_platform::channel {

namespace detail {

/// The messages of a broadcast channel that some receiver has yet to read, at most `capacity`
/// of them. Messages are numbered in sending order; each receiver keeps the number of the next
/// one it wants. Members are used with `mutex` held.
template <typename T> struct BroadcastState {
    struct Slot {
        T value;
        std::size_t unread; // receivers that have yet to take it
    };

    explicit BroadcastState(std::size_t capacity) : capacity(capacity) {}

    std::uint64_t end() const { return first + ring.size(); }

    /// The message numbered `next` for one receiver, advancing `next`: "lagged" once when it
    /// was overwritten (then `next` moves to the oldest kept), "closed" when drained and no
    /// sender is left, empty while the receiver should wait.
    std::optional<ReceiveResult<T>> take(std::uint64_t& next) {
        if (next < first) {
            const std::uint64_t skipped = first - next;
            next = first;
            return ReceiveResult<T>(std::unexpect, ChannelError::lagged(skipped));
        }
        if (next == end()) {
            if (senders == 0) return ReceiveResult<T>(std::unexpect, ChannelError::closed());
            return std::nullopt;
        }
        Slot& slot = ring[next - first];
        ++next;
        std::optional<ReceiveResult<T>> message;
        if (--slot.unread == 0) {
            message.emplace(std::in_place, std::move(slot.value));
        } else {
            message.emplace(std::in_place, slot.value);
        }
        drop_read_slots();
        return message;
    }

    /// Forgets a receiver whose next message is numbered `next`.
    void unsubscribe(std::uint64_t next) {
        --receivers;
        for (std::uint64_t number = std::max(next, first); number < end(); ++number) {
            --ring[number - first].unread;
        }
        drop_read_slots();
    }

    void drop_read_slots() {
        while (!ring.empty() && ring.front().unread == 0) {
            ring.pop_front();
            ++first;
        }
    }

    std::mutex mutex;
    std::deque<Slot> ring;
    /// The number of `ring.front()`.
    std::uint64_t first = 0;
    const std::size_t capacity;
    std::size_t senders = 0;
    std::size_t receivers = 0;
    WaitSet receiving;
};

} // namespace detail

template <typename T> class BroadcastSender;

/// One subscriber of a broadcast channel; it sees every message sent after it subscribed.
///
/// One owner uses it: a coroutine on one executor, or a plain thread through the blocking and
/// `try_` forms; senders on any thread wake it, and an awaiting coroutine always resumes on
/// its own executor. A receiver that falls more than the capacity behind loses the oldest
/// messages: its next receive reports "lagged" with the count lost, and the one after goes on
/// with the oldest message kept. The receiver must outlive its pending receive. Move-only.
template <typename T> class BroadcastReceiver {
public:
    using State = detail::BroadcastState<T>;

    BroadcastReceiver(BroadcastReceiver&& other) noexcept
        : state_(std::move(other.state_)), next_(other.next_) {}
    BroadcastReceiver& operator=(BroadcastReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
            next_ = other.next_;
        }
        return *this;
    }
    ~BroadcastReceiver() { release(); }

    /// The next message, waiting for one; "lagged" as above; "closed" once drained and every
    /// sender is gone. Cancelled, it throws `operation_aborted` and takes nothing.
    boost::asio::awaitable<ReceiveResult<T>> receive() {
        return detail::wait_async(state_, &State::receiving, Attempt{this});
    }
    /// As `receive`, but "empty" instead of waiting.
    ReceiveResult<T> try_receive() {
        std::lock_guard lock(state_->mutex);
        if (auto message = state_->take(next_)) return std::move(*message);
        return std::unexpected(ChannelError::empty());
    }
    /// `receive` for a plain thread.
    ReceiveResult<T> blocking_receive() {
        return detail::wait_blocking(*state_, &State::receiving, Attempt{this});
    }

private:
    friend class BroadcastSender<T>;

    struct Attempt {
        BroadcastReceiver* receiver;
        std::optional<ReceiveResult<T>> operator()(State& state) {
            return state.take(receiver->next_);
        }
    };

    // Called with the state's mutex held.
    explicit BroadcastReceiver(std::shared_ptr<State> state)
        : state_(std::move(state)), next_(state_->end()) {
        ++state_->receivers;
    }

    void release() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->unsubscribe(next_);
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
    std::uint64_t next_;
};

/// A sending end of a broadcast channel with a capacity. Copies are further senders, usable on
/// any thread; sending never waits. Receivers come from `subscribe` and see "closed" once every
/// sender is gone and they have drained what was sent.
template <typename T> class BroadcastSender {
public:
    using State = detail::BroadcastState<T>;

    explicit BroadcastSender(std::shared_ptr<State> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    BroadcastSender(const BroadcastSender& other) : BroadcastSender(other.state_) {}
    BroadcastSender& operator=(const BroadcastSender& other) {
        if (this != &other) *this = BroadcastSender(other);
        return *this;
    }
    BroadcastSender(BroadcastSender&&) noexcept = default;
    BroadcastSender& operator=(BroadcastSender&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~BroadcastSender() { release(); }

    /// Hands `value` to every current receiver, overwriting the oldest message when the
    /// channel is full. Fails with "closed", handing the value back, when nobody subscribes.
    SendResult<T> send(T value) const {
        std::optional<T> overwritten; // destroyed unlocked
        std::lock_guard lock(state_->mutex);
        if (state_->receivers == 0) {
            return std::unexpected(SendError<T>{ChannelError::closed(), std::move(value)});
        }
        if (state_->ring.size() == state_->capacity) {
            overwritten.emplace(std::move(state_->ring.front().value));
            state_->ring.pop_front();
            ++state_->first;
        }
        state_->ring.push_back({std::move(value), state_->receivers});
        state_->receiving.wake_all();
        return {};
    }

    /// How many receivers are subscribed now; another thread may change it right after.
    std::size_t receiver_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->receivers;
    }

    /// A new receiver that sees every message sent from now on.
    BroadcastReceiver<T> subscribe() const {
        std::lock_guard lock(state_->mutex);
        return BroadcastReceiver<T>(state_);
    }

private:
    void release() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) state_->receiving.wake_all();
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

/// A new broadcast channel keeping at most `capacity` unread messages: its first sender and a
/// first receiver.
template <typename T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast(std::size_t capacity) {
    assert(capacity > 0);
    BroadcastSender<T> sender(std::make_shared<detail::BroadcastState<T>>(capacity));
    BroadcastReceiver<T> receiver = sender.subscribe();
    return {std::move(sender), std::move(receiver)};
}

} // namespace tarvex_platform::channel
