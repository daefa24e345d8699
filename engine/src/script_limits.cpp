/*
 * Turns the configured script limits into runtime limits and applies those on output and repeated
 * stops. Echoes pass through admit_package_echo(), which throttles them and cuts long lines by the
 * PackageOutputLimits in the isolate's op state. Stops go to report_script_stop(), which tells the
 * user and answers whether the isolate keeps running. Stop counts live in the session under the
 * package's owner/name label, where is_disabled_package() reads them.
 */
#include "script_limits.hpp"

#include "api_ops/op_frame.hpp"
#include "build_steps.hpp"
#include "exception_text.hpp"
#include "logging/log.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace tarvex_engine {

using tarvex_core::session::WarningThrottle;
using tarvex_core::session::runtime::ScriptSession;

namespace {

namespace jsrt = tarvex_jsrt;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_engine"};

constexpr std::size_t kMebibyte = 1024 * 1024;
// These limits are shared but the budget is not: each call of package_output_throttle() makes a
// throttle of its own.
constexpr WarningThrottle::Limits kPackageOutputRate{.burst = 200,
                                                     .window = std::chrono::seconds(1)};

std::string where(const jsrt::runtime::RunStop& stop) {
    // Without a file there is no place to name, and the empty text lets callers append the result
    // as it is.
    if (!stop.file) return {};
    return " at " +
           frame_location(
               {.function_name = {}, .file = stop.file, .line = stop.line, .column = std::nullopt});
}

void tell(const ScriptSession& session, const std::string& text) {
    logging::warn(kLog, "session {}: {}", session.id, text);
    engine_echo_text(session, text);
}

// A package's stop shows after what the package queued before it (its echoes among them).
void queue_notice(const ScriptSession& session, std::string text) {
    session.script_actions.push_back(tarvex_core::session::runtime::action::Echo{
        .text = tarvex_records::terminal_text::SharedText(std::move(text)), .notice = true});
}

void tell_after_queued(const ScriptSession& session, std::string text) {
    // The log line is written at once, while the text for the user waits its turn in the queue.
    logging::warn(kLog, "session {}: {}", session.id, text);
    queue_notice(session, std::move(text));
}

// A stop does not unload user code, and no count is kept. The place is added only for a time
// limit.
StopVerdict report_user_stop(const ScriptSession& session, const jsrt::runtime::RunStop& stop) {
    const bool timed_out = stop.reason == jsrt::runtime::StopReason::TimeLimit;
    tell(session, fmt::format("[script] stopped: {}{}", script_stop_text(stop),
                              timed_out ? where(stop) : std::string()));
    return StopVerdict::KeepRunning;
}

// Cuts every line longer than `limit` bytes; the line feeds stay.
void cap_lines(std::string& text, std::size_t limit) {
    std::string capped;
    std::size_t start = 0;
    bool cut = false;
    // The loop ends through the break, after the last line, so no line feed is added. With a limit
    // of 3, "abcdef\nxy" becomes "abc\nxy".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        const std::string_view kept = tarvex_platform::text::truncate_utf8_bytes(line, limit);
        cut = cut || kept.size() != line.size();
        capped.append(kept);
        if (end == text.size()) break;
        capped.push_back('\n');
        start = end + 1;
    }
    if (cut) text = std::move(capped);
}

} // namespace

bool admit_package_echo(const ScriptSession& session, jsrt::runtime::OpState& op_state,
                        std::string& text) {
    auto limits = op_state.borrow_mut<PackageOutputLimits>();
    // An isolate without this entry is under no output limits, so its text passes unchanged.
    if (!limits) return true;
    PackageOutputLimits& output = **limits;
    const WarningThrottle::Admission admitted = output.throttle.admit();
    if (!admitted.log) {
        // exchange() returns the old flag, so only the first line dropped since the last admitted
        // one brings the notice.
        if (std::exchange(output.told, true)) return false;
        tell(session, fmt::format("[package] {} echo output throttled: further lines are dropped",
                                  output.label));
        return false;
    }
    output.told = false;
    // A text no longer than the limit cannot hold a line that is, so the scan is skipped.
    if (text.size() > output.echo_line_bytes) cap_lines(text, output.echo_line_bytes);
    return true;
}

bool admit_package_styled_echo(const ScriptSession& session, jsrt::runtime::OpState& op_state,
                               std::string_view text) {
    if (!op_state.has<PackageOutputLimits>()) return true;
    std::string admitted(text);
    if (!admit_package_echo(session, op_state, admitted)) return false;
    // Cutting only ever shortens the copy, so an equal size means no line was too long. Otherwise
    // the whole echo is dropped rather than cut, though it has used up one admission.
    if (admitted.size() == text.size()) return true;
    api_ops::warn_throttled(
        op_state, "a package's styled echo with a line past the length limit was dropped");
    return false;
}

jsrt::runtime::RuntimeLimits
package_runtime_limits(const tarvex_records::settings::ScriptLimits& limits) {
    // The conversion comes before the multiplication, so the product is computed in std::size_t:
    // 4096 MiB gives 4294967296 bytes where that type has 64 bits.
    return {
        .heap_bytes = std::size_t{limits.package_heap_mib} * kMebibyte,
        .external_bytes = std::size_t{limits.package_external_mib} * kMebibyte,
        .callback_time = std::chrono::milliseconds(limits.package_callback_ms),
        .top_level_time = std::chrono::milliseconds(limits.package_top_level_ms),
        .live_timers = limits.live_timers,
        .storage_bytes = limits.package_storage_bytes,
    };
}

jsrt::runtime::RuntimeLimits
user_runtime_limits(const tarvex_records::settings::ScriptLimits& limits) {
    // One setting serves both callbacks and top-level code; the fields not named here keep their
    // defaults.
    return {
        .callback_time = std::chrono::milliseconds(limits.user_script_ms),
        .top_level_time = std::chrono::milliseconds(limits.user_script_ms),
    };
}

std::string script_stop_text(const jsrt::runtime::RunStop& stop) {
    switch (stop.reason) {
    case jsrt::runtime::StopReason::TimeLimit:
        return fmt::format("a script ran longer than {}", jsrt::runtime::seconds_text(stop.limit));
    case jsrt::runtime::StopReason::OutOfMemory:
        return "out of memory";
    }
    return "a script was stopped";
}

std::string package_label(const tarvex_records::automations::IsolateId& isolate) {
    const auto* package =
        std::get_if<tarvex_records::automations::IsolateId::Package>(&isolate.value);
    // The empty label is how report_script_stop() tells user code from a package.
    if (!package) return {};
    return fmt::format("{}/{}", package->owner.view(), package->name.view());
}

StopVerdict report_script_stop(const ScriptSession& session,
                               const tarvex_records::automations::IsolateId& isolate,
                               const jsrt::runtime::RunStop& stop,
                               const tarvex_records::settings::ScriptLimits& limits) {
    const std::string label = package_label(isolate);
    if (label.empty()) return report_user_stop(session, stop);
    // Running out of memory unloads the package at the first stop, without adding to its count.
    if (stop.reason == jsrt::runtime::StopReason::OutOfMemory) {
        tell_after_queued(session,
                          fmt::format("[package] {} stopped: {}", label, script_stop_text(stop)));
        return StopVerdict::Unload;
    }
    logging::warn(kLog, "session {}: package {} ran past {}{}", session.id, label,
                  jsrt::runtime::seconds_text(stop.limit), where(stop));
    queue_notice(session, fmt::format("[package] {} stopped: {}", label, script_stop_text(stop)));
    // A missing entry starts at zero, so the first stop makes it 1. With a limit of 3, stops 1 and
    // 2 keep the package running and the third unloads it.
    const std::uint32_t stops = ++session.package_stops[label];
    if (stops < limits.package_stops_before_disable) return StopVerdict::KeepRunning;
    tell_after_queued(session,
                      fmt::format("[package] {} disabled for this session: it was stopped {} times",
                                  label, stops));
    return StopVerdict::Unload;
}

bool is_disabled_package(const ScriptSession& session, std::string_view owner,
                         std::string_view name,
                         const tarvex_records::settings::ScriptLimits& limits) {
    // The key has to be built just as package_label() builds it, or the counts are not found. An
    // entry must exist, so a package that was never stopped is not disabled even with a limit of
    // 0.
    auto found = session.package_stops.find(fmt::format("{}/{}", owner, name));
    return found != session.package_stops.end() &&
           found->second >= limits.package_stops_before_disable;
}

WarningThrottle package_output_throttle() { return WarningThrottle(kPackageOutputRate); }

} // namespace tarvex_engine
