#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_platform::channel::detail {

class Parking;

/// The parties waiting on one side of a channel: coroutines, each through its `Parking`, and
/// plain threads, through a condition variable. Every member is called with the channel's mutex
/// held; the set owns none of its waiters.
class WaitSet {
public:
    /// Wakes every waiter. Each one checks the channel again, so a wake that finds nothing to do
    /// only costs a loop.
    void wake_all();
    /// Blocks the calling thread until a `wake_all`, or spuriously; `lock` holds the channel's
    /// mutex.
    void block(std::unique_lock<std::mutex>& lock);

private:
    friend class Parking;
    std::vector<Parking*> parked_;
    std::condition_variable blocked_;
    std::size_t blocked_count_ = 0;
};

/// A coroutine's place in a `WaitSet` for the length of one channel operation.
///
/// Wake-ups come from any thread, but the coroutine resumes only on its own executor: the bell
/// behind `wait` is an Asio channel bound to that executor, which posts its completion there,
/// honours per-operation cancellation (so a wait can lose an `||` race against a timer) and is
/// torn down with its io_context. The destructor leaves the set, so a coroutine destroyed
/// mid-wait (its io_context shut down) leaves nothing behind for the wakers.
class Parking {
public:
    /// `mutex` and `waiters` belong to the channel state and must outlive the parking.
    Parking(std::mutex& mutex, WaitSet& waiters, boost::asio::any_io_executor executor);
    ~Parking();
    Parking(const Parking&) = delete;
    Parking& operator=(const Parking&) = delete;

    /// Joins the set until the next wake; the caller holds the channel's mutex.
    void arm();
    /// Completes once the set was woken after `arm`; cancelled, it throws `operation_aborted`.
    boost::asio::awaitable<void> wait();

private:
    friend class WaitSet;
    void ring();

    struct Bell;
    std::mutex& mutex_;
    WaitSet& waiters_;
    boost::asio::any_io_executor executor_;
    std::unique_ptr<Bell> bell_; // made on the first `arm`: most operations never wait
    bool armed_ = false;         // guarded by `mutex_`
};

/// The outcome an attempt gives once it has one; an attempt returns `std::optional` of it,
/// empty meaning "wait and try again".
template <typename State, typename Attempt>
using Outcome = typename std::invoke_result_t<Attempt&, State&>::value_type;

/// Before the first attempt of a cancellable wait, lets the work already queued on the
/// coroutine's executor run; see `wait_async`.
boost::asio::awaitable<void> settle_if_cancellable();
/// Throws `operation_aborted` once cancellation of the calling coroutine was requested.
boost::asio::awaitable<void> throw_if_cancelled();

/// Calls `attempt(*state)` under the state's mutex until it gives an outcome, parking the
/// coroutine on `state->*waiters` in between.
///
/// Cancellation never loses a message: in a cancellable wait, an attempt runs only in a step
/// that follows a suspension and a check for cancellation, and the outcome is handed to the
/// awaiting operation in that same step. So on a single-threaded executor or a strand, a wait
/// that loses an `||` race throws `operation_aborted` without taking anything. The price is
/// one extra post per cancellable wait.
template <typename State, typename Attempt>
boost::asio::awaitable<Outcome<State, Attempt>>
wait_async(std::shared_ptr<State> state, WaitSet State::*waiters, Attempt attempt) {
    co_await settle_if_cancellable();
    Parking parking(state->mutex, (*state).*waiters, co_await boost::asio::this_coro::executor);
    for (;;) {
        co_await throw_if_cancelled();
        {
            std::lock_guard lock(state->mutex);
            if (auto outcome = attempt(*state)) co_return std::move(*outcome);
            parking.arm();
        }
        co_await parking.wait();
    }
}

/// Calls `attempt(state)` under the state's mutex until it gives an outcome, blocking the
/// calling thread in between. Never call it on a thread that runs the io_context of the
/// party that would wake it.
template <typename State, typename Attempt>
Outcome<State, Attempt> wait_blocking(State& state, WaitSet State::*waiters, Attempt attempt) {
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (auto outcome = attempt(state)) return std::move(*outcome);
        (state.*waiters).block(lock);
    }
}

} // namespace tarvex_platform::channel::detail
