#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_platform::threads {

/// A fixed set of threads running the work posted to its executor, as
/// `boost::asio::thread_pool` does, but each started by `spawn_named_thread`, so `ps`, `top`
/// and a profiler tell the pool's threads apart from the rest. Any thread may post.
class NamedThreadPool {
public:
    using Executor = boost::asio::io_context::executor_type;

    /// Starts `threads` threads (at least one), each named `name`.
    NamedThreadPool(std::string name, std::size_t threads);
    /// Stops, then joins.
    ~NamedThreadPool();
    NamedThreadPool(const NamedThreadPool&) = delete;
    NamedThreadPool& operator=(const NamedThreadPool&) = delete;

    [[nodiscard]] Executor get_executor() noexcept { return io_.get_executor(); }

    /// Drops the work not yet begun; each thread ends once the work it is doing does.
    void stop();
    /// Waits for the threads to end: once the work posted is all done, or, after `stop`, once
    /// the work under way is. Called by one thread at a time, never from the pool's own.
    void join();

private:
    boost::asio::io_context io_;
    std::optional<boost::asio::executor_work_guard<Executor>> keep_running_;
    std::vector<std::thread> threads_;
};

} // namespace tarvex_platform::threads
