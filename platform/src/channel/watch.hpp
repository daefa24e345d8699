#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/wait_set.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_platform::channel {

namespace detail {

/// The latest value of a watch channel and its version, raised by every send. Members are used
/// with `mutex` held.
template <typename T> struct WatchState {
    explicit WatchState(T initial) : value(std::move(initial)) {}

    /// The value, when its version is newer than `seen` (which then catches up); "closed" when
    /// not and the sender is gone; empty while the receiver should wait.
    std::optional<ReceiveResult<T>> take_change(std::uint64_t& seen) {
        if (seen != version) {
            seen = version;
            return ReceiveResult<T>(std::in_place, value);
        }
        if (!sender_alive) return ReceiveResult<T>(std::unexpect, ChannelError::closed());
        return std::nullopt;
    }

    std::mutex mutex;
    T value;
    std::uint64_t version = 0;
    bool sender_alive = true;
    WaitSet receiving;
};

} // namespace detail

template <typename T> class WatchSender;

/// A reader of a watch channel's latest value. It wakes only for versions it has not seen, so
/// several sends between two waits show up as one change carrying the newest value.
///
/// Copies are independent readers that start from the same seen version. Each is used by one
/// owner: a coroutine on one executor, or a plain thread; the sender wakes it from any thread,
/// and an awaiting coroutine always resumes on its own executor. The receiver must outlive its
/// pending wait.
template <typename T> class WatchReceiver {
public:
    using State = detail::WatchState<T>;

    /// The newest value once its version is one this receiver has not seen, marking it seen;
    /// "closed" when the sender is gone and nothing unseen is left. Cancelled, it throws
    /// `operation_aborted` and marks nothing.
    boost::asio::awaitable<ReceiveResult<T>> changed() {
        return detail::wait_async(state_, &State::receiving, Attempt{this});
    }
    /// As `changed`, but "empty" instead of waiting.
    ReceiveResult<T> try_changed() {
        std::lock_guard lock(state_->mutex);
        if (auto change = state_->take_change(seen_)) return std::move(*change);
        return std::unexpected(ChannelError::empty());
    }
    /// `changed` for a plain thread.
    ReceiveResult<T> blocking_changed() {
        return detail::wait_blocking(*state_, &State::receiving, Attempt{this});
    }

    /// A copy of the current value, seen or not; marks nothing.
    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

private:
    friend class WatchSender<T>;

    struct Attempt {
        WatchReceiver* receiver;
        std::optional<ReceiveResult<T>> operator()(State& state) {
            return state.take_change(receiver->seen_);
        }
    };

    WatchReceiver(std::shared_ptr<State> state, std::uint64_t seen)
        : state_(std::move(state)), seen_(seen) {}

    std::shared_ptr<State> state_;
    std::uint64_t seen_;
};

/// The one writer of a watch channel; usable from any thread, move-only. Dropping it closes
/// the channel.
template <typename T> class WatchSender {
public:
    using State = detail::WatchState<T>;

    explicit WatchSender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    WatchSender(WatchSender&&) noexcept = default;
    WatchSender& operator=(WatchSender&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~WatchSender() { release(); }

    /// Replaces the value and wakes the receivers. Never fails: a later `subscribe` reads it.
    void send(T value) const {
        {
            std::lock_guard lock(state_->mutex);
            std::swap(state_->value, value);
            ++state_->version;
            state_->receiving.wake_all();
        }
        // `value` now holds the old value, destroyed here, unlocked.
    }

    /// A new receiver that has seen the current value.
    WatchReceiver<T> subscribe() const {
        std::lock_guard lock(state_->mutex);
        return WatchReceiver<T>(state_, state_->version);
    }

private:
    void release() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_alive = false;
            state_->receiving.wake_all();
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

/// A new watch channel holding `initial`: its sender and a first receiver, which counts
/// `initial` as seen.
template <typename T> std::pair<WatchSender<T>, WatchReceiver<T>> make_watch(T initial) {
    WatchSender<T> sender(std::make_shared<detail::WatchState<T>>(std::move(initial)));
    WatchReceiver<T> receiver = sender.subscribe();
    return {std::move(sender), std::move(receiver)};
}

} // namespace tarvex_platform::channel
