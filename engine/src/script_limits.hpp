#pragma once

#include "automations/isolate_token.hpp"
#include "runtime/op_state.hpp"
#include "runtime/run_watch.hpp"
#include "session/runtime/script_session.hpp"
#include "session/warning_throttle.hpp"
#include "settings/settings.hpp"

#include <chrono>
#include <cstdint>
#include <string>

// How the engine holds scripts to the user's limits and what it does when one stops a script.

namespace tarvex_engine {

using tarvex_core::session::WarningThrottle;
using tarvex_core::session::runtime::ScriptSession;

/// How long one poll of an isolate runs its due timers before the rest wait for the next poll.
inline constexpr std::chrono::microseconds kIsolateTimerSlice{4'000};
/// How long one engine poll goes on polling woken isolates; the ones left are polled first
/// next time. The run loop handles input and the connection between two polls.
inline constexpr std::chrono::microseconds kEnginePollSlice{8'000};
/// How long one engine poll serves the native calls of a package's turn running on its own
/// thread; the run loop polls several times a turn while calls keep coming.
inline constexpr std::chrono::microseconds kTurnServeSlice{1'000};

/// The runtime limits of a sandboxed package's isolate.
[[nodiscard]] tarvex_jsrt::runtime::RuntimeLimits
package_runtime_limits(const tarvex_records::settings::ScriptLimits& limits);

/// The runtime limits of the main isolate: the user's time limit for every run, no caps.
[[nodiscard]] tarvex_jsrt::runtime::RuntimeLimits
user_runtime_limits(const tarvex_records::settings::ScriptLimits& limits);

/// What becomes of an isolate after one of its runs was stopped.
enum class StopVerdict { KeepRunning, Unload };

/// Tells the session and the log that a run of `isolate` was stopped: "[package] o/n stopped:
/// a script ran longer than 2 s" (counted in the session; the count reaching the limit adds
/// "[package] o/n disabled for this session ..." and unloads it), "[package] o/n stopped: out of
/// memory" (unloads it), or for the user's scripts "[script] stopped: ..." with the file and
/// line where the script was.
[[nodiscard]] StopVerdict report_script_stop(const ScriptSession& session,
                                             const tarvex_records::automations::IsolateId& isolate,
                                             const tarvex_jsrt::runtime::RunStop& stop,
                                             const tarvex_records::settings::ScriptLimits& limits);

/// Whether the session disabled the package after too many stops.
[[nodiscard]] bool is_disabled_package(const ScriptSession& session, std::string_view owner,
                                       std::string_view name,
                                       const tarvex_records::settings::ScriptLimits& limits);

/// A sandboxed package's own output limits, in its isolate's op state: its echo and console
/// lines go through `throttle` and one echoed text is cut at `echo_line_bytes`.
struct PackageOutputLimits {
    std::string label;
    std::size_t echo_line_bytes = 0;
    WarningThrottle throttle;
    /// Whether the session was told that output is being held back in this window.
    bool told = false;
};

/// The throttle a package's echo and console output share: a burst of 200 lines, then 200 a
/// second.
[[nodiscard]] WarningThrottle package_output_throttle();

/// Whether an echo of `text` goes out now. With `PackageOutputLimits` in `op_state` (a
/// sandboxed package): false while the package's output is throttled (the first echo held
/// back in a window tells the session and the log so), and each line of `text` longer than
/// the limit is cut to it at a character boundary. Without them: always, unchanged.
[[nodiscard]] bool admit_package_echo(const ScriptSession& session,
                                      tarvex_jsrt::runtime::OpState& op_state, std::string& text);

/// Whether a styled echo of `text` goes out now: as `admit_package_echo`, but a styled text
/// cannot be cut without its runs, so one with a line past the limit is dropped whole (with a
/// throttled warning).
[[nodiscard]] bool admit_package_styled_echo(const ScriptSession& session,
                                             tarvex_jsrt::runtime::OpState& op_state,
                                             std::string_view text);

/// What stopped a run, as refusals end: "a script ran longer than 1.5 s" or "out of memory".
[[nodiscard]] std::string script_stop_text(const tarvex_jsrt::runtime::RunStop& stop);

/// "o/n" of a package isolate; empty for the main one.
[[nodiscard]] std::string package_label(const tarvex_records::automations::IsolateId& isolate);

} // namespace tarvex_engine
