#pragma once

#include "event_loop/script_error.hpp"
#include "event_loop/waker.hpp"
#include "runtime/runtime.hpp"

#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvex_engine {

/// What one event-loop turn of a runtime gave: `Runtime::poll`'s answer.
using TurnOutcome =
    std::expected<tarvex_jsrt::runtime::PollState, tarvex_jsrt::event_loop::ScriptError>;

/// The event-loop turns of a sandboxed package's runtime, each run on the package's own thread
/// while the session's thread goes on: a long timer callback or an endless chain of promise jobs
/// then holds only what needs that package. Every native call a turn makes, its settle functions
/// and its module loads run on the session's thread, served by `step` and `finish`. Between
/// turns the isolate is the session thread's again, so the engine's calls into the package run
/// there as before, never inside a turn. Session thread only; `runtime` (built to evaluate
/// elsewhere, its top level done) outlives this.
class PackageTurns {
public:
    /// `wake` is called, on any thread, when a native call waits to be served or a turn ended.
    PackageTurns(tarvex_jsrt::runtime::Runtime& runtime, tarvex_jsrt::event_loop::Waker wake);
    PackageTurns(const PackageTurns&) = delete;
    PackageTurns& operator=(const PackageTurns&) = delete;
    /// Ends a running turn (its script is terminated) and the thread: the isolate is the
    /// session thread's when it returns.
    ~PackageTurns();

    /// Whether no turn runs and none waits to give its outcome.
    [[nodiscard]] bool idle() const { return !running_ && !ended_; }
    /// Starts one turn with `waker` as the poll's waker; only when idle.
    void start(const tarvex_jsrt::event_loop::Waker& waker);
    struct Stepped {
        /// Whether native calls of the turn ran: what they queued waits for the session.
        bool served = false;
        /// The turn's outcome once it ended (also one `finish` waited for).
        std::optional<TurnOutcome> ended;
    };
    /// Serves the running turn's native calls for about `slice`, and takes its outcome once it
    /// ended; nothing when idle.
    [[nodiscard]] Stepped step(std::chrono::microseconds slice);
    /// Waits for the running turn to end, serving its native calls meanwhile, and keeps its
    /// outcome for the next `step`: the isolate is the session thread's again. A turn is held to
    /// the package's time limit, so the wait is too.
    void finish();

private:
    // Takes the turn's outcome once the package's thread is done with it.
    [[nodiscard]] bool collect();
    void run_turns();

    tarvex_jsrt::runtime::Runtime& runtime_;
    tarvex_jsrt::event_loop::Waker wake_;
    bool running_ = false;
    std::optional<TurnOutcome> ended_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<tarvex_jsrt::event_loop::Waker> asked_;
    std::optional<TurnOutcome> done_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace tarvex_engine
