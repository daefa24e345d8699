#pragma once

#include "cloud_api/cloud_error.hpp"
#include "threads/blocking_pool.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace tarvex_maps::storage {

using tarvex_cloud::cloud_api::CloudError;

// The map tiers' file work runs on the process's blocking pool.
using tarvex_platform::threads::blocking_pool;
using tarvex_platform::threads::spread_over_pool;

/// Runs `job` (returning a `CloudResult`) on the blocking pool and resumes the awaiting
/// coroutine on its own executor with the job's result. A job once started runs to its end,
/// also when the awaiting side goes away. An exception out of the job becomes
/// `CloudError::Internal` with its text.
template <typename Job> boost::asio::awaitable<std::invoke_result_t<Job&>> run_blocking(Job job) {
    using Outcome = std::invoke_result_t<Job&>;
    namespace asio = boost::asio;
    auto initiate = [](auto handler, Job job) {
        auto home = asio::make_work_guard(asio::get_associated_executor(handler));
        asio::post(
            blocking_pool().get_executor(),
            [handler = std::move(handler), job = std::move(job), home = std::move(home)]() mutable {
                Outcome outcome = [&]() -> Outcome {
                    try {
                        return job();
                    } catch (const std::exception& failure) {
                        return std::unexpected(CloudError{CloudError::Internal{failure.what()}});
                    }
                }();
                const auto executor = home.get_executor();
                asio::post(executor, [handler = std::move(handler), outcome = std::move(outcome),
                                      home = std::move(home)]() mutable {
                    std::move(handler)(std::move(outcome));
                });
            });
    };
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
        initiate, asio::use_awaitable, std::move(job));
}

} // namespace tarvex_maps::storage
