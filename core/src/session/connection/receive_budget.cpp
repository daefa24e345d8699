#include "session/connection/receive_budget.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace tarvex_core::session::connection {

namespace asio = boost::asio;

ReceiveBudget::Hold& ReceiveBudget::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = std::move(other.budget_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void ReceiveBudget::Hold::give_back(std::size_t bytes) {
    const std::size_t given = std::min(bytes, bytes_);
    bytes_ -= given;
    if (budget_) budget_->give_back(given);
}

void ReceiveBudget::Hold::release() {
    if (budget_) budget_->give_back(std::exchange(bytes_, 0));
    budget_.reset();
}

std::shared_ptr<ReceiveBudget> ReceiveBudget::make(asio::any_io_executor executor,
                                                   std::size_t limit) {
    return std::make_shared<ReceiveBudget>(Private{}, std::move(executor), limit);
}

ReceiveBudget::ReceiveBudget(Private, asio::any_io_executor executor, std::size_t limit)
    : executor_(executor), limit_(limit), room_(executor), processed_(std::move(executor)) {
    // Armed once for good: re-arming would cancel a wait of another connection, which would
    // re-arm in turn. A wait ends only when `give_back` cancels.
    room_.expires_at(asio::steady_timer::time_point::max());
    processed_.expires_at(asio::steady_timer::time_point::max());
}

ReceiveBudget::Hold ReceiveBudget::take(std::size_t bytes) {
    held_.fetch_add(bytes, std::memory_order_acq_rel);
    return Hold(shared_from_this(), bytes);
}

void ReceiveBudget::give_back(std::size_t bytes) {
    if (bytes == 0) return;
    // Sequentially consistent with the waiter's count and check, so one of the two sees the other.
    const std::size_t before = held_.fetch_sub(bytes, std::memory_order_seq_cst);
    if (before == bytes) wake_processed_waiters();
    if (before < limit_ || before - bytes >= limit_) return;
    // The timer belongs to the executor's thread; this may be another one.
    asio::post(executor_, [budget = shared_from_this()] { budget->room_.cancel(); });
}

void ReceiveBudget::wake_processed_waiters() {
    if (processed_waiters_.load(std::memory_order_seq_cst) == 0) return;
    const auto* context = executor_.target<asio::io_context::executor_type>();
    if (context && context->running_in_this_thread()) {
        processed_.cancel();
        return;
    }
    asio::post(executor_, [budget = shared_from_this()] { budget->processed_.cancel(); });
}

void ReceiveBudget::nudge() {
    if (processed_waiters_.load(std::memory_order_relaxed) > 0) processed_.cancel();
}

asio::awaitable<void> ReceiveBudget::wait_for_room() {
    while (exhausted()) {
        co_await room_.async_wait(asio::as_tuple(asio::use_awaitable));
        // Lost a race: whoever cancelled has stopped waiting for this.
        const auto cancellation = co_await asio::this_coro::cancellation_state;
        if (cancellation.cancelled() != asio::cancellation_type::none) co_return;
    }
}

asio::awaitable<void> ReceiveBudget::wait_until_processed() {
    processed_waiters_.fetch_add(1, std::memory_order_seq_cst);
    if (held_.load(std::memory_order_seq_cst) > 0) {
        co_await processed_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    processed_waiters_.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace tarvex_core::session::connection
