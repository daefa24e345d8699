#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_jsrt::event_loop {

/// Tells a runtime's owner that the runtime has work for a poll. Copies share one state; `wake`
/// may be called from any thread, any number of times: wakes between two `take`s coalesce into
/// one call of the notification.
class Waker {
public:
    /// `notify` runs on the waking thread, at most once between two `take`s.
    explicit Waker(std::function<void()> notify)
        : state_(std::make_shared<State>(std::move(notify))) {}

    void wake() const {
        if (!state_->woken.exchange(true)) state_->notify();
    }
    /// True when a wake arrived since the last call; clears it.
    bool take() const { return state_->woken.exchange(false); }
    [[nodiscard]] bool is_woken() const { return state_->woken.load(); }

    [[nodiscard]] bool same_as(const Waker& other) const { return state_ == other.state_; }

private:
    struct State {
        explicit State(std::function<void()> n) : notify(std::move(n)) {}
        std::atomic<bool> woken{false};
        std::function<void()> notify;
    };
    std::shared_ptr<State> state_;
};

/// Where a runtime keeps the waker of its latest poll, so that timers, finished loads and other
/// threads can wake its owner. Thread-safe; shared by the runtime and whatever completes work.
class WakeSlot {
public:
    void set(const Waker& waker) {
        std::lock_guard lock(mutex_);
        waker_ = waker;
    }
    void wake() const {
        std::optional<Waker> waker;
        {
            std::lock_guard lock(mutex_);
            waker = waker_;
        }
        if (waker) waker->wake();
    }

private:
    mutable std::mutex mutex_;
    std::optional<Waker> waker_;
};

} // namespace tarvex_jsrt::event_loop
