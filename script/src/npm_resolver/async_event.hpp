#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>

namespace tarvex_script::npm_resolver {

/// A flag that coroutines on one thread's executor wait for; setting it wakes them all. Used to
/// share one fetch between its callers and to queue resolutions behind each other.
class AsyncEvent {
public:
    template <typename Executor>
    explicit AsyncEvent(Executor executor)
        : timer_(executor, boost::asio::steady_timer::time_point::max()) {}

    [[nodiscard]] bool is_set() const { return set_; }

    void set() {
        set_ = true;
        timer_.cancel();
    }

    boost::asio::awaitable<void> wait() {
        while (!set_) {
            boost::system::error_code ignored;
            co_await timer_.async_wait(
                boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
        }
    }

    /// A new unset event on the awaiting coroutine's executor.
    static boost::asio::awaitable<std::shared_ptr<AsyncEvent>> make() {
        auto executor = co_await boost::asio::this_coro::executor;
        co_return std::make_shared<AsyncEvent>(executor);
    }

private:
    boost::asio::steady_timer timer_;
    bool set_ = false;
};

/// Sets its event when it goes, however the coroutine holding it ends.
class SetOnExit {
public:
    explicit SetOnExit(std::shared_ptr<AsyncEvent> event) : event_(std::move(event)) {}
    SetOnExit(const SetOnExit&) = delete;
    SetOnExit& operator=(const SetOnExit&) = delete;
    ~SetOnExit() {
        if (event_) event_->set();
    }

private:
    std::shared_ptr<AsyncEvent> event_;
};

} // namespace tarvex_script::npm_resolver
