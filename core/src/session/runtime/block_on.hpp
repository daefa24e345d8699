#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <optional>
#include <utility>

namespace tarvex_core::session::runtime {

/// Runs `task` to its end on the calling thread, which owns `io`, running the session's other
/// tasks (the connection, script timers) whenever it waits. Never called from inside a task on
/// `io`: drives do not nest.
template <typename T> T block_on(boost::asio::io_context& io, boost::asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr error, T value) {
        failure = error;
        result = std::move(value);
    });
    while (!result && !failure) {
        if (io.stopped()) io.restart();
        io.run_one();
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

/// `block_on` for a task with no result.
inline void block_on(boost::asio::io_context& io, boost::asio::awaitable<void> task) {
    bool done = false;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr error) {
        failure = error;
        done = true;
    });
    while (!done) {
        if (io.stopped()) io.restart();
        io.run_one();
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace tarvex_core::session::runtime
