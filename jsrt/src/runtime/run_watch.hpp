#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace v8 {
class Isolate;
} // namespace v8

namespace tarvex_jsrt::runtime {

class Runtime;

/// What one runtime may use. Absent limits do not apply.
struct RuntimeLimits {
    /// Heap size at which running script is stopped (the near-heap-limit callback).
    std::optional<std::size_t> heap_bytes = {};
    /// Bytes of array buffers alive at once; one more allocation stops the script.
    std::optional<std::size_t> external_bytes = {};
    /// How long a callback, timer, event handler or promise job chain may run before it is
    /// stopped; also each poll of the event loop as a whole.
    std::optional<std::chrono::milliseconds> callback_time = {};
    /// How long the evaluation of a module or classic script may run.
    std::optional<std::chrono::milliseconds> top_level_time = {};
    /// Timers alive at once; starting one more throws a RangeError.
    std::optional<std::uint32_t> live_timers = {};
    /// Bytes of keys and values `localStorage` may hold; more throws `QuotaExceededError`.
    std::optional<std::size_t> storage_bytes = {};
};

/// Which time limit a run is held to.
enum class RunKind : std::uint8_t { Callback, TopLevel };

enum class StopReason { TimeLimit, OutOfMemory };

/// Why a run of script was stopped, and where it was when it was.
struct RunStop {
    StopReason reason = StopReason::TimeLimit;
    /// TimeLimit: the limit it ran past.
    std::chrono::milliseconds limit{};
    /// TimeLimit: the innermost script frame, when it had one.
    std::optional<std::string> file = {};
    std::optional<int> line = {};
};

/// One runtime's watch. The owning thread marks the start and end of each outermost run with
/// one relaxed store each; the process's watchdog thread samples the mark and, when one run
/// stays past its limit, interrupts the isolate, whose interrupt terminates the script. The
/// termination is cancelled once the run has unwound (`ScriptRun::end`). Internal to jsrt.
class RunWatch {
public:
    /// `external_exceeded` is set by the isolate's array buffer allocator past its cap.
    RunWatch(v8::Isolate* isolate, std::chrono::milliseconds callback_limit,
             std::chrono::milliseconds top_level_limit,
             std::shared_ptr<std::atomic<bool>> external_exceeded);
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;
    ~RunWatch();

    /// Makes the watchdog sample this watch until `unwatch`; without it nothing is timed.
    void watch();
    /// Stops the sampling; after it returns the watchdog no longer touches the isolate.
    void unwatch();

    void enter(RunKind kind) {
        if (depth_++ != 0) return;
        const std::uint64_t kind_bit = kind == RunKind::TopLevel ? kTopLevelBit : 0;
        state_.store((++generation_ << kGenerationShift) | kind_bit | kRunningBit,
                     std::memory_order_relaxed);
    }
    /// True when the outermost run ended.
    bool leave() {
        if (--depth_ != 0) return false;
        state_.store(0, std::memory_order_relaxed);
        return true;
    }

    /// Leaves the running run untimed from now on (a debugger paused it); its end still counts.
    void hold() {
        if (depth_ > 0) state_.store(0, std::memory_order_relaxed);
    }

    /// Records a stop found on the owning thread (the heap limit); the first one stands.
    void note_stop(RunStop stop);
    [[nodiscard]] bool stop_pending() const;
    [[nodiscard]] std::optional<RunStop> take_stop();

    /// Watchdog thread: asks for an interrupt when the run it sees has gone on too long.
    void sample(std::chrono::steady_clock::time_point now);

private:
    static constexpr std::uint64_t kRunningBit = 1;
    static constexpr std::uint64_t kTopLevelBit = 2;
    static constexpr int kGenerationShift = 2;

    static void on_interrupt(v8::Isolate* isolate, void* data);

    v8::Isolate* isolate_;
    const std::chrono::milliseconds callback_limit_;
    const std::chrono::milliseconds top_level_limit_;
    std::atomic<std::uint64_t> state_{0};
    /// The run the latest interrupt was asked for.
    std::atomic<std::uint64_t> requested_{0};
    std::shared_ptr<std::atomic<bool>> external_exceeded_;
    bool watched_ = false;
    // Owning thread.
    int depth_ = 0;
    std::uint64_t generation_ = 0;
    std::optional<RunStop> stop_;
    // Watchdog thread.
    std::uint64_t seen_ = 0;
    std::chrono::steady_clock::time_point seen_since_{};
};

/// One run of script in a runtime: a callback, a timer, an event handler with the promise jobs
/// it queues, or a top-level evaluation. Runs nest; only the outermost one is timed. Owning
/// thread only.
class ScriptRun {
public:
    ScriptRun(Runtime& runtime, RunKind kind);
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;
    ~ScriptRun();

    /// Ends the run. When it was the outermost one and the watchdog or a memory limit stopped
    /// it, cancels the termination, so the runtime can run again, and says why.
    [[nodiscard]] std::optional<RunStop> end();

private:
    RunWatch* watch_;
    v8::Isolate* isolate_;
    bool ended_ = false;
};

/// "script terminated: it ran longer than 2 s" or "script terminated: the runtime's heap limit
/// was reached".
[[nodiscard]] std::string stop_text(const RunStop& stop);

/// "2 s", "1.5 s": a limit as the stop messages write it.
[[nodiscard]] std::string seconds_text(std::chrono::milliseconds limit);

} // namespace tarvex_jsrt::runtime
