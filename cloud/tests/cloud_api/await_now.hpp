#pragma once

#include "cloud_api/cloud_error.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <string>
#include <utility>

namespace tarvex_cloud::cloud_api::testing {

/// Runs `task` on an io_context of its own to its end and gives its result.
template <typename T> T await_now(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return future.get();
}

/// "ok", or the text of the error a call ended with.
template <typename T> std::string outcome(const CloudResult<T>& result) {
    return result ? "ok" : cloud_error_text(result.error());
}

} // namespace tarvex_cloud::cloud_api::testing
