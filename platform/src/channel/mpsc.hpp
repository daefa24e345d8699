#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/mpsc_state.hpp"
#include "channel/detail/wait_set.hpp"

#include <boost/asio/awaitable.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_platform::channel {

/// The receiving end of an unbounded or bounded channel (`make_unbounded`, `make_bounded`).
///
/// One owner uses it: a coroutine on one executor, or a plain thread through the blocking and
/// `try_` forms. Senders on any thread wake it; an awaiting coroutine always resumes on its own
/// executor. Messages arrive in the order each sender sent them. Dropping the receiver closes
/// the channel: later sends fail and queued messages are destroyed.
template <typename T> class MpscReceiver {
public:
    using State = detail::MpscState<T>;

    explicit MpscReceiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    MpscReceiver(MpscReceiver&&) noexcept = default;
    MpscReceiver& operator=(MpscReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~MpscReceiver() { release(); }

    /// The next message, waiting for one; "closed" once the queue is drained and every strong
    /// sender is gone (or `close` was called). Cancelled, e.g. by losing an `||` race, it
    /// throws `operation_aborted` and takes nothing.
    boost::asio::awaitable<ReceiveResult<T>> receive() {
        return detail::wait_async(state_, &State::receiving, take);
    }
    /// The next message if one is queued, else "empty" (or "closed" as for `receive`).
    ReceiveResult<T> try_receive() {
        std::lock_guard lock(state_->mutex);
        if (auto message = state_->take()) return std::move(*message);
        return std::unexpected(ChannelError::empty());
    }
    /// `receive` for a plain thread: blocks until a message or "closed".
    ReceiveResult<T> blocking_receive() {
        return detail::wait_blocking(*state_, &State::receiving, take);
    }

    /// Refuses further sends; the messages already queued can still be received.
    void close() {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->sending.wake_all();
        state_->receiving.wake_all(); // a receive pending elsewhere may now report "closed"
    }

private:
    static std::optional<ReceiveResult<T>> take(State& state) { return state.take(); }

    void release() {
        if (!state_) return;
        std::deque<T> dropped; // destroyed unlocked: a message may hold a sender of this channel
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            dropped.swap(state_->queue);
            state_->over_capacity.clear();
            state_->sending.wake_all();
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

/// A sender that does not keep its channel open: `upgrade` gives a strong sender while at least
/// one strong sender lives, and nothing once they are all gone. Copyable, usable from any
/// thread. `Sender` is `UnboundedSender<T>` or `BoundedSender<T>`.
template <typename Sender> class WeakSender {
public:
    using Value = typename Sender::Value;
    using State = detail::MpscState<Value>;

    explicit WeakSender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<Sender> upgrade() const {
        auto handle = detail::SenderHandle<Value>::upgrade(state_);
        if (!handle) return std::nullopt;
        return Sender(std::move(*handle));
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace tarvex_platform::channel
