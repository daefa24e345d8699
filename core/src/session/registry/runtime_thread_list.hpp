#pragma once

#include "error/error.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tarvex_core::session::registry {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// A started session runtime thread and what its body reported: the body catches everything
/// and records the failure here for whoever joins it.
struct RuntimeThreadHandle {
    std::thread thread;
    /// Written by the thread before it ends, read only after joining it.
    std::shared_ptr<std::optional<std::string>> failure;
};

/// Starts `body` on a new thread named `name` whose failures (an error result or any
/// exception) are recorded in the handle instead of ending the process.
[[nodiscard]] RuntimeThreadHandle start_runtime_thread(std::string name,
                                                       std::function<Result<void>()> body);

/// Adds a started thread to the process-wide list joined at exit.
void runtime_thread_list_append(RuntimeThreadHandle handle);

/// Joins every listed thread, newest first, and then reports the first failure found, so no
/// thread is left running because an earlier one failed.
[[nodiscard]] Result<void> runtime_thread_list_drain_and_join();

} // namespace tarvex_core::session::registry
