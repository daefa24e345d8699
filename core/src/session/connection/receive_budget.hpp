#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstddef>
#include <memory>

namespace tarvex_core::session::connection {

/// How much received text a session holds that its runtime has not yet processed, against a
/// limit: once it is reached the connection reads nothing more until the runtime has caught up,
/// so a server faster than the runtime fills the socket's buffers, not the session's memory.
/// Shared by the runtime, which counts what it holds, and its connection tasks, which wait.
///
/// Held bytes may be given back on any thread; waiting happens on the executor the budget was
/// made for, the session's runtime thread.
class ReceiveBudget : public std::enable_shared_from_this<ReceiveBudget> {
public:
    /// A share of the budget that is given back when it is dropped. Move-only.
    class Hold {
    public:
        Hold() = default;
        Hold(std::shared_ptr<ReceiveBudget> budget, std::size_t bytes)
            : budget_(std::move(budget)), bytes_(bytes) {}
        Hold(Hold&& other) noexcept
            : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }

        [[nodiscard]] std::size_t bytes() const { return bytes_; }
        /// Gives back `bytes` of the share at once, or all of it when it holds less.
        void give_back(std::size_t bytes);

    private:
        void release();

        std::shared_ptr<ReceiveBudget> budget_;
        std::size_t bytes_ = 0;
    };

    /// A budget of `limit` bytes whose waits run on `executor`.
    [[nodiscard]] static std::shared_ptr<ReceiveBudget> make(boost::asio::any_io_executor executor,
                                                             std::size_t limit);

    /// Counts `bytes` more as held until the returned hold is dropped. The limit may be passed:
    /// what was received is always taken.
    [[nodiscard]] Hold take(std::size_t bytes);
    /// The limit is reached.
    [[nodiscard]] bool exhausted() const { return held_.load(std::memory_order_acquire) >= limit_; }
    [[nodiscard]] std::size_t held() const { return held_.load(std::memory_order_acquire); }

    /// Completes once the budget is not exhausted, at once when it is not. Can be cancelled,
    /// e.g. by losing an `||` race. On the budget's executor.
    [[nodiscard]] boost::asio::awaitable<void> wait_for_room();
    /// Completes once every share taken so far has been given back, at once when none is held,
    /// or earlier at a `nudge`. On the budget's executor.
    [[nodiscard]] boost::asio::awaitable<void> wait_until_processed();
    /// Ends the current `wait_until_processed` waits early: their waiter has other work (text
    /// queued to send, a shutdown). On the budget's executor.
    void nudge();

private:
    struct Private {};

public:
    ReceiveBudget(Private, boost::asio::any_io_executor executor, std::size_t limit);

private:
    void give_back(std::size_t bytes);
    void wake_processed_waiters();

    boost::asio::any_io_executor executor_;
    std::size_t limit_;
    std::atomic<std::size_t> held_{0};
    // Waits for room; touched only on the executor.
    boost::asio::steady_timer room_;
    // Waits for everything to be given back, armed like `room_`; the count is read by givers on
    // any thread.
    boost::asio::steady_timer processed_;
    std::atomic<std::size_t> processed_waiters_{0};
};

} // namespace tarvex_core::session::connection
