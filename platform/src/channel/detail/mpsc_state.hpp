#pragma once

#include "channel/channel_error.hpp"
#include "channel/detail/wait_set.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_platform::channel::detail {

/// What `MpscState::offer` did with a value.
enum class Offer { Accepted, Full, Closed };

/// The queue behind the unbounded and bounded channels, shared by their ends. Members are used
/// with `mutex` held.
template <typename T> struct MpscState {
    explicit MpscState(std::size_t capacity) : capacity(capacity) {}

    /// Queues `value`, moving from it only when accepted. Past the capacity each sender may
    /// still queue one message in a spare slot of its own, so a fresh sender can always hand
    /// over one message; each message the receiver takes frees the oldest spare slot in use.
    Offer offer(T& value, std::uint64_t sender) {
        if (closed) return Offer::Closed;
        const bool over = queue.size() >= capacity;
        if (over && std::ranges::find(over_capacity, sender) != over_capacity.end()) {
            return Offer::Full;
        }
        queue.push_back(std::move(value));
        if (over) over_capacity.push_back(sender);
        receiving.wake_all();
        return Offer::Accepted;
    }

    /// The oldest message; "closed" once the queue is drained and no sender is left or the
    /// receiver closed; empty while the receiver should wait.
    std::optional<ReceiveResult<T>> take() {
        if (queue.empty()) {
            if (closed || senders == 0) {
                return ReceiveResult<T>(std::unexpect, ChannelError::closed());
            }
            return std::nullopt;
        }
        ReceiveResult<T> message(std::in_place, std::move(queue.front()));
        queue.pop_front();
        if (!over_capacity.empty()) over_capacity.pop_front();
        sending.wake_all();
        return message;
    }

    std::mutex mutex;
    std::deque<T> queue;
    const std::size_t capacity;
    /// Live strong senders, including those lent to pending sends.
    std::size_t senders = 0;
    std::uint64_t next_sender_id = 0;
    /// Ids of the senders whose spare slot is in use, oldest first.
    std::deque<std::uint64_t> over_capacity;
    /// Set when the receiver closes the channel or is dropped.
    bool closed = false;
    WaitSet receiving;
    WaitSet sending;
};

/// A sending end's claim on an MPSC channel: the receiver sees "closed" once no handle is left.
/// Each handle made by `clone` has an id of its own, which is what owns a spare slot.
template <typename T> class SenderHandle {
public:
    using State = MpscState<T>;

    /// The first sender of a new channel.
    static SenderHandle first(std::shared_ptr<State> state) {
        std::lock_guard lock(state->mutex);
        return SenderHandle(state, register_sender(*state));
    }
    /// A new sender, or nothing once every sender is gone: a channel without senders stays
    /// closed.
    static std::optional<SenderHandle> upgrade(const std::shared_ptr<State>& state) {
        std::lock_guard lock(state->mutex);
        if (state->senders == 0) return std::nullopt;
        return SenderHandle(state, register_sender(*state));
    }

    SenderHandle(SenderHandle&& other) noexcept : state_(std::move(other.state_)), id_(other.id_) {}
    SenderHandle& operator=(SenderHandle&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
            id_ = other.id_;
        }
        return *this;
    }
    ~SenderHandle() { release(); }

    /// Another sender, with its own id.
    SenderHandle clone() const {
        std::lock_guard lock(state_->mutex);
        return SenderHandle(state_, register_sender(*state_));
    }
    /// Another claim under the same id, which keeps the channel open while a send is pending.
    SenderHandle share() const {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
        return SenderHandle(state_, id_);
    }

    const std::shared_ptr<State>& state() const { return state_; }
    std::uint64_t id() const { return id_; }

private:
    SenderHandle(std::shared_ptr<State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}

    static std::uint64_t register_sender(State& state) {
        ++state.senders;
        return state.next_sender_id++;
    }

    void release() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            assert(state_->senders > 0);
            if (--state_->senders == 0) state_->receiving.wake_all();
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
    std::uint64_t id_;
};

/// What a send reports for an offer; a refused value goes back to the caller.
template <typename T> SendResult<T> to_send_result(Offer offer, T& value) {
    switch (offer) {
    case Offer::Accepted:
        return {};
    case Offer::Full:
        return std::unexpected(SendError<T>{ChannelError::full(), std::move(value)});
    case Offer::Closed:
        return std::unexpected(SendError<T>{ChannelError::closed(), std::move(value)});
    }
    std::unreachable();
}

} // namespace tarvex_platform::channel::detail
