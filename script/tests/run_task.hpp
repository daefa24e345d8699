#pragma once

#include "testing/run_until.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <exception>
#include <optional>

namespace tarvex_script::testing {

/// Runs `task` on a loop of its own until it ends or `deadline` passes; nothing when it did not
/// end (or threw).
template <typename T>
std::optional<T> run_task(boost::asio::awaitable<T> task,
                          std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    std::optional<T> result;
    bool ended = false;
    // Last, so a task cut off at the deadline is dropped before what its handler refers to.
    boost::asio::io_context io;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr failure, T value) {
        ended = true;
        if (!failure) result = std::move(value);
    });
    tarvex_testing::run_until(io, deadline, [&] { return ended; });
    return result;
}

} // namespace tarvex_script::testing
