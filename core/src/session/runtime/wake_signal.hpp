#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tarvex_core::session::runtime {

/// A wake-up that one side of a session's runtime thread gives and the run loop waits for
/// (the script engine telling it an isolate is ready). A wake-up given while nobody waits is
/// kept for the next wait. Single-threaded: both sides live on the session's runtime thread.
class WakeSignal {
public:
    explicit WakeSignal(const boost::asio::any_io_executor& executor) : timer_(executor) {}

    void notify() {
        signalled_ = true;
        timer_.cancel();
    }

    /// Completes at the next `notify`, or at once when one came since the last wait. Can be
    /// cancelled, for instance by losing an `||` race, without consuming a wake-up.
    boost::asio::awaitable<void> wait() {
        if (!signalled_) {
            timer_.expires_at(boost::asio::steady_timer::time_point::max());
            co_await timer_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
            // A wake-up given while this lost a race belongs to the next wait.
            const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
            if (cancellation.cancelled() != boost::asio::cancellation_type::none) co_return;
        }
        signalled_ = false;
    }

private:
    boost::asio::steady_timer timer_;
    bool signalled_ = false;
};

} // namespace tarvex_core::session::runtime
