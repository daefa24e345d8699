#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/wait_set.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_platform::channel {

namespace detail {

/// The single value of a one-shot channel. Members are used with `mutex` held.
template <typename T> struct OneshotState {
    /// The value once sent; "closed" once the sender is done without one left to take.
    std::optional<ReceiveResult<T>> take() {
        if (value) {
            ReceiveResult<T> taken(std::in_place, std::move(*value));
            value.reset();
            return taken;
        }
        if (sender_done) return ReceiveResult<T>(std::unexpect, ChannelError::closed());
        return std::nullopt;
    }

    std::mutex mutex;
    std::optional<T> value;
    /// Set by a send, or by dropping the sender without one.
    bool sender_done = false;
    bool receiver_gone = false;
    WaitSet receiving;
};

} // namespace detail

/// The sending end of a one-shot channel: sends one value, from any thread. Dropping it unsent
/// wakes the receiver with "closed", which is how a shut-down signal fires. Move-only.
template <typename T> class OneshotSender {
public:
    using State = detail::OneshotState<T>;

    explicit OneshotSender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneshotSender() { release(); }

    /// Delivers `value`, using up the sender; fails with "closed", handing the value back, when
    /// the receiver is gone.
    SendResult<T> send(T value) && {
        auto state = std::move(state_);
        std::lock_guard lock(state->mutex);
        state->sender_done = true;
        if (state->receiver_gone) {
            return std::unexpected(SendError<T>{ChannelError::closed(), std::move(value)});
        }
        state->value.emplace(std::move(value));
        state->receiving.wake_all();
        return {};
    }

private:
    void release() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_done = true;
            state_->receiving.wake_all();
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

/// The receiving end of a one-shot channel. One owner uses it: a coroutine on one executor, or
/// a plain thread; the sender wakes it from any thread, and an awaiting coroutine always
/// resumes on its own executor. Move-only.
template <typename T> class OneshotReceiver {
public:
    using State = detail::OneshotState<T>;

    explicit OneshotReceiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneshotReceiver() { release(); }

    /// The value, waiting for it; "closed" when the sender was dropped unsent or the value was
    /// already taken. Cancelled, it throws `operation_aborted` and takes nothing.
    boost::asio::awaitable<ReceiveResult<T>> receive() {
        return detail::wait_async(state_, &State::receiving, take);
    }
    /// As `receive`, but "empty" instead of waiting.
    ReceiveResult<T> try_receive() {
        std::lock_guard lock(state_->mutex);
        if (auto value = state_->take()) return std::move(*value);
        return std::unexpected(ChannelError::empty());
    }
    /// `receive` for a plain thread.
    ReceiveResult<T> blocking_receive() {
        return detail::wait_blocking(*state_, &State::receiving, take);
    }

private:
    static std::optional<ReceiveResult<T>> take(State& state) { return state.take(); }

    void release() {
        if (!state_) return;
        std::optional<T> dropped; // destroyed unlocked
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
            dropped.swap(state_->value);
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

/// A new one-shot channel: its sender and its receiver.
template <typename T> std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
    auto state = std::make_shared<detail::OneshotState<T>>();
    return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

} // namespace tarvex_platform::channel
