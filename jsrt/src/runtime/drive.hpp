#pragma once

#include "event_loop/script_error.hpp"
#include "modules/module_map.hpp"
#include "runtime/runtime.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace tarvex_jsrt::runtime {

/// Which step of running a module failed.
enum class FailureStage { Load, Evaluation, EventLoop };

struct RunFailure {
    FailureStage stage;
    event_loop::ScriptError error;
};

// Blocking drives for the runtime's own thread: each polls the runtime, then runs `io` (other
// handlers on it go on) until the runtime is woken, and gives up at `timeout` with a host error.

/// Until the loop has no work left or a poll fails.
[[nodiscard]] std::expected<void, event_loop::ScriptError>
run_event_loop(Runtime& runtime, boost::asio::io_context& io, std::chrono::milliseconds timeout);

/// Until the load finished; a poll failure on the way wins.
[[nodiscard]] std::expected<modules::ModuleId, RunFailure>
wait_for_load(Runtime& runtime, boost::asio::io_context& io, modules::LoadId load,
              std::chrono::milliseconds timeout);

/// Until evaluation settled (timers may remain). A poll failure first wins; a loop with no work
/// left while evaluation is still pending is reported as a stalled top-level await.
[[nodiscard]] std::expected<void, RunFailure>
wait_for_evaluation(Runtime& runtime, boost::asio::io_context& io, modules::EvaluationId evaluation,
                    std::chrono::milliseconds timeout);

/// Loads the main module (from `code` when given), evaluates it and waits for it to settle.
[[nodiscard]] std::expected<void, RunFailure>
run_main_module(Runtime& runtime, boost::asio::io_context& io, std::string url,
                std::optional<std::string> code, std::chrono::milliseconds timeout);

} // namespace tarvex_jsrt::runtime
