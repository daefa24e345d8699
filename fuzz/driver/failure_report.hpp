#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the driver says when a run fails: the reason and the failing input as hex on standard
// error, and the input saved under the artifact folder when there is one. Every way a run can
// fail ends here: a sanitizer report, an abort (assertions and broken invariants), an illegal
// instruction, a run over its time limit, or a leak.
namespace tarvex_fuzz::driver {

struct FailureReportOptions {
    /// Failing inputs are saved as this text followed by "crash-<hash>" (a folder ends in
    /// "/"); empty for nowhere.
    std::string artifact_prefix;
    /// Longest a run may take before it counts as a hang.
    std::chrono::seconds timeout{60};
};

/// Installs the sanitizer death callback, the abort and illegal-instruction handlers and the
/// watchdog thread that catches runs over the time limit. Call once, before the first run.
void install_failure_reporting(FailureReportOptions options);

/// Marks `input` as the one now running (the view must stay valid until `end_run`).
void begin_run(std::span<const std::uint8_t> input);
void end_run();

/// Reports the running input as failing for `reason` and ends the process with status 1.
[[noreturn]] void fail_current_run(std::string_view reason);

} // namespace tarvex_fuzz::driver
