#pragma once

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <thread>

namespace tarvex_testing {

/// Runs `io` until `done` holds or `timeout` passes; true when `done` held. No fixed sleeps:
/// the loop runs ready handlers and waits at most a millisecond for new ones.
inline bool run_until(boost::asio::io_context& io, std::chrono::milliseconds timeout,
                      const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (io.stopped()) io.restart();
        io.run_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Waits on a plain thread until `done` holds or `timeout` passes.
inline bool wait_until(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace tarvex_testing
