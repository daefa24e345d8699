#include "channel/detail/wait_set.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tarvex_platform::channel::detail {

namespace {

// Whether the io_context behind some bells has begun shutting down. Once it has, its channel
// service may already have abandoned a bell's pending receive while leaving the channel marked
// as having a waiter, so a send would complete an operation that is gone. The waiting
// coroutine's frame is destroyed only later, so wakers can still reach its parking meanwhile.
struct ShutdownLatch {
    std::mutex mutex;
    bool shut_down = false; // guarded by `mutex`
};

// Raises the latch as the io_context shuts down. Services shut down in reverse order of
// creation, and a bell always makes its channel before looking this service up, so this one
// shuts down before the channel service abandons anything.
class BellShutdownService : public boost::asio::execution_context::service {
public:
    using key_type = BellShutdownService;
    static inline boost::asio::execution_context::id id;

    explicit BellShutdownService(boost::asio::execution_context& context)
        : boost::asio::execution_context::service(context) {}

    const std::shared_ptr<ShutdownLatch>& latch() const { return latch_; }

private:
    void shutdown() override {
        std::lock_guard lock(latch_->mutex);
        latch_->shut_down = true;
    }

    // Shared, so that a bell never depends on when the io_context destroys its services.
    std::shared_ptr<ShutdownLatch> latch_ = std::make_shared<ShutdownLatch>();
};

} // namespace

// One ring at most is ever pending: a set rings a parking once and forgets it until it arms
// again, which it does only after consuming the ring.
struct Parking::Bell {
    explicit Bell(const boost::asio::any_io_executor& executor)
        : channel(executor, 1),
          latch(boost::asio::use_service<BellShutdownService>(
                    boost::asio::query(executor, boost::asio::execution::context))
                    .latch()) {}
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel;
    std::shared_ptr<ShutdownLatch> latch;
};

void WaitSet::wake_all() {
    for (Parking* parking : parked_) {
        parking->armed_ = false;
        parking->ring();
    }
    parked_.clear();
    if (blocked_count_ > 0) blocked_.notify_all();
}

void WaitSet::block(std::unique_lock<std::mutex>& lock) {
    ++blocked_count_;
    blocked_.wait(lock);
    --blocked_count_;
}

Parking::Parking(std::mutex& mutex, WaitSet& waiters, boost::asio::any_io_executor executor)
    : mutex_(mutex), waiters_(waiters), executor_(std::move(executor)) {}

Parking::~Parking() {
    std::lock_guard lock(mutex_);
    if (armed_) std::erase(waiters_.parked_, this);
}

void Parking::arm() {
    if (!bell_) bell_ = std::make_unique<Bell>(executor_);
    armed_ = true;
    waiters_.parked_.push_back(this);
}

boost::asio::awaitable<void> Parking::wait() {
    auto [error] =
        co_await bell_->channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    // The bell reports its own "channel cancelled"; callers get the usual Asio error instead.
    if (error) throw boost::system::system_error(boost::asio::error::operation_aborted);
}

void Parking::ring() {
    // Never full (see `Bell`), and the channel is thread-safe and posts the completion to the
    // parked coroutine's executor. The latch stays held across the send so that a shutdown
    // cannot begin between the check and the send; a shut-down context has nothing to resume.
    std::lock_guard lock(bell_->latch->mutex);
    if (bell_->latch->shut_down) return;
    bell_->channel.try_send(boost::system::error_code());
}

boost::asio::awaitable<void> settle_if_cancellable() {
    // Without this step, a value taken at once would reach the awaiting `||` only after a
    // post, and a timer completing in between would win the race and drop the value. After a
    // suspension, the taking and the handing over happen in one step.
    const boost::asio::cancellation_state cancellation =
        co_await boost::asio::this_coro::cancellation_state;
    if (!cancellation.slot().is_connected()) co_return;
    // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
    const boost::asio::any_io_executor executor = co_await boost::asio::this_coro::executor;
    co_await boost::asio::post(executor, boost::asio::use_awaitable);
}

boost::asio::awaitable<void> throw_if_cancelled() {
    const boost::asio::cancellation_state cancellation =
        co_await boost::asio::this_coro::cancellation_state;
    if (cancellation.cancelled() != boost::asio::cancellation_type::none) {
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    }
}

} // namespace tarvex_platform::channel::detail
