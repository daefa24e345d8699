/*
 * Loads a set of modules through one generated main module that imports them all, and drives it
 * under a deadline until it settles. ModuleSetLoad starts the load in its constructor; step() then
 * moves it from loading to evaluating, by way of a second thread when the runtime evaluates top
 * levels elsewhere. A step gives a result, or nothing while it waits, and the waker tells the
 * caller when to step again. ModuleSetWatchdog stops script code that never returns, and
 * load_package_module_set wraps it all in a blocking loop.
 */
#include "module_set.hpp"

#include "runtime/drive.hpp"
#include "threads/thread_identity.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <fmt/format.h>
#include <v8.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarvex_engine {

namespace {

namespace jsrt = tarvex_jsrt;
using tarvex_platform::Error;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLoadFailed = "failed to load tarvex module set";
constexpr std::string_view kEvaluateFailed = "failed to evaluate tarvex module set";
/// How long one step serves the native calls of a top level running elsewhere.
constexpr std::chrono::microseconds kRelaySlice{2'000};

// Escapes what would end the quoted string early: a'b becomes import 'a\'b';. A raw line break
// would be a syntax error and fail the whole set, not just one module.
void append_import(std::string& text, std::string_view specifier) {
    if (!text.empty()) text += '\n';
    text += "import '";
    for (const char c : specifier) {
        switch (c) {
        case '\\':
        case '\'':
            text += '\\';
            text += c;
            break;
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        default:
            text += c;
        }
    }
    text += "';";
}

Error script_error(const jsrt::event_loop::ScriptError& error) {
    return Error(jsrt::event_loop::display_text(error));
}

} // namespace

// Terminates the isolate's running script once the deadline passes: top-level code stuck in
// a loop never returns to the drive, which could otherwise give up only between polls. It also
// wakes the load, which may be waiting for nothing.
class ModuleSetWatchdog {
public:
    ModuleSetWatchdog(v8::Isolate* isolate, Clock::time_point deadline,
                      jsrt::event_loop::Waker wake)
        : isolate_(isolate), wake_(std::move(wake)),
          thread_(tarvex_platform::threads::spawn_named_thread("module-watch", [this, deadline] {
              {
                  std::unique_lock lock(mutex_);
                  // True means the destructor set done_ before the deadline; false means the time
                  // ran out with the load still going.
                  if (done_cv_.wait_until(lock, deadline, [this] { return done_; })) return;
                  // The flag and the termination share one hold of the lock, so whoever sees
                  // fired() return true knows that the termination has been requested.
                  fired_ = true;
                  isolate_->TerminateExecution();
              }
              // Called after the lock is released, so code run by the wake can call fired()
              // without a deadlock.
              wake_.wake();
          })) {}
    ModuleSetWatchdog(const ModuleSetWatchdog&) = delete;
    ModuleSetWatchdog& operator=(const ModuleSetWatchdog&) = delete;
    // The join has to come before the read of fired_: it rules out a termination arriving after
    // the cancel, and lets the flag be read without the lock.
    ~ModuleSetWatchdog() {
        {
            const std::scoped_lock lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
        // The terminated script has unwound; the runtime must be able to run again.
        if (fired_) isolate_->CancelTerminateExecution();
    }
    [[nodiscard]] bool fired() {
        const std::scoped_lock lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool fired_ = false;
    v8::Isolate* isolate_;
    jsrt::event_loop::Waker wake_;
    // Declared last because the thread starts in the initializer list and uses the members above,
    // which must be built by then.
    std::thread thread_;
};

namespace {

Error timeout_error(std::chrono::milliseconds deadline) {
    return Error(std::string(kEvaluateFailed),
                 Error(fmt::format("the module set did not settle within {} ms (timed out)",
                                   deadline.count())));
}

// The failure of a drive step: an event-loop error goes out as it is, the others under
// `context`; running into the deadline is a time-out of the evaluation.
Error step_failure(const jsrt::runtime::RunFailure& failure, std::string_view context,
                   bool timed_out, std::chrono::milliseconds deadline) {
    // Tested first because a termination surfaces as an ordinary script failure, which would hide
    // the real cause.
    if (timed_out) return timeout_error(deadline);
    if (failure.stage == jsrt::runtime::FailureStage::EventLoop) return script_error(failure.error);
    return Error(std::string(context), script_error(failure.error));
}

} // namespace

// Imports start evaluating in the order written, so module specifiers come ahead of package
// specifiers.
std::string module_set_text(const tarvex_script::script_runtime::ModuleSet& set) {
    std::string text;
    for (const std::string& specifier : set.module_specifiers)
        append_import(text, specifier);
    for (const std::string& specifier : set.package_specifiers)
        append_import(text, specifier);
    return text;
}

// The deadline counts from construction, so fetching and evaluating share one limit. The runtime
// is held by reference and must outlive the load.
ModuleSetLoad::ModuleSetLoad(tarvex_script::script_runtime::ScriptRuntime& runtime,
                             tarvex_script::script_runtime::ModuleSet set,
                             std::chrono::milliseconds deadline, jsrt::event_loop::Waker wake)
    : runtime_(runtime), set_(std::move(set)), limit_(deadline), until_(Clock::now() + deadline),
      wake_(std::move(wake)) {
    if (set_.module_specifiers.empty() && set_.package_specifiers.empty()) {
        // Despite its name the member also carries a success: an empty set has nothing to run, and
        // step() hands out these empty entries.
        failed_at_start_ = ModuleSetEntries{};
        return;
    }
    auto load =
        runtime_.worker->load_main_module(std::string(kModuleSetUrl), module_set_text(set_));
    if (!load) {
        failed_at_start_ =
            std::unexpected(Error(std::string(kLoadFailed), std::move(load.error())));
        return;
    }
    load_ = *load;
    // The early returns above leave watchdog_ null, which is why its users test the pointer first.
    watchdog_ = std::make_unique<ModuleSetWatchdog>(runtime_.worker->isolate(), until_, wake_);
}

// The thread a top level runs on, and what its evaluation gave once it is done.
struct EvaluationElsewhere {
    // Guards `go` and `result`; the thread handle is used only by the loading side.
    std::mutex mutex;
    std::condition_variable started;
    bool go = false;
    // Empty while the top level runs; once set, the inner value tells an evaluation id from a
    // script error.
    std::optional<std::expected<jsrt::modules::EvaluationId, jsrt::event_loop::ScriptError>> result;
    std::thread thread;
};

// The thread uses the worker and must be joined before its handle goes, as destroying a joinable
// std::thread ends the process.
ModuleSetLoad::~ModuleSetLoad() { stop_elsewhere(); }

void ModuleSetLoad::start_elsewhere(jsrt::modules::ModuleId module) {
    auto elsewhere = std::make_shared<EvaluationElsewhere>();
    jsrt::runtime::Runtime& worker = *runtime_.worker;
    elsewhere->thread = tarvex_platform::threads::spawn_named_thread(
        "top-level", [elsewhere, &worker, module, wake = wake_] {
            {
                std::unique_lock lock(elsewhere->mutex);
                // The relay needs the thread's id, which exists only after the spawn. The thread
                // therefore waits here until the relay is open, or its first native calls could
                // come too early.
                elsewhere->started.wait(lock, [&] { return elsewhere->go; });
            }
            {
                // Runs without the lock, so that advance() can look for a result in the meantime.
                // The result is stored before the wake, so the step that follows finds it.
                auto evaluation = worker.evaluate_elsewhere(module);
                const std::scoped_lock lock(elsewhere->mutex);
                elsewhere->result = std::move(evaluation);
            }
            wake.wake();
        });
    worker.relay_calls_from(elsewhere->thread.get_id(), wake_);
    // A watchdog that fired before the relay opened stopped nothing: the top level is refused.
    if (watchdog_ && watchdog_->fired()) worker.stop_relaying();
    {
        const std::scoped_lock lock(elsewhere->mutex);
        elsewhere->go = true;
    }
    elsewhere->started.notify_all();
    elsewhere_ = std::move(elsewhere);
}

// Ends a top level that may still be running. The relay closes first, then the script is
// terminated, and only after the join does this thread take the isolate back and cancel the
// termination. The stage becomes Dropped, after which step() reports nothing more.
void ModuleSetLoad::stop_elsewhere() {
    if (!elsewhere_) return;
    jsrt::runtime::Runtime& worker = *runtime_.worker;
    worker.stop_relaying();
    bool finished = false;
    {
        const std::scoped_lock lock(elsewhere_->mutex);
        finished = elsewhere_->result.has_value();
    }
    if (!finished) worker.isolate()->TerminateExecution();
    elsewhere_->thread.join();
    worker.hold_isolate();
    // A termination asked for after the script had returned would stop the next one.
    if (!finished) worker.isolate()->CancelTerminateExecution();
    elsewhere_.reset();
    stage_ = Stage::Dropped;
}

// The clock is checked as well because the watchdog may not exist, or its thread may not have
// woken yet.
bool ModuleSetLoad::past_deadline() const {
    return (watchdog_ && watchdog_->fired()) || Clock::now() >= until_;
}

// One call can pass through several stages: a loaded module is evaluated at once, and its outcome
// is asked for in the same call. An empty return means the current stage is still waiting.
std::optional<tarvex_platform::Result<ModuleSetEntries>> ModuleSetLoad::advance() {
    using Outcome = tarvex_platform::Result<ModuleSetEntries>;
    jsrt::runtime::Runtime& worker = *runtime_.worker;
    if (stage_ == Stage::Loading) {
        std::optional<jsrt::modules::LoadOutcome> loaded = worker.module_load_outcome(load_);
        if (!loaded) return std::nullopt;
        // Two layers: an empty `loaded` is still pending, `*loaded` tests for failure, and
        // `**loaded` is the module id.
        if (!*loaded) {
            return Outcome(
                std::unexpected(step_failure({jsrt::runtime::FailureStage::Load, loaded->error()},
                                             kLoadFailed, past_deadline(), limit_)));
        }
        if (worker.evaluates_elsewhere()) {
            start_elsewhere(**loaded);
            // Control falls into the next block, so the first relayed calls are served without
            // waiting for another step.
            stage_ = Stage::Elsewhere;
        } else if (auto failed = evaluated(worker.evaluate_module(**loaded))) {
            return failed;
        }
    }
    if (stage_ == Stage::Elsewhere) {
        // Comes before the look at the result, since a top level waiting on one of these calls
        // can't finish until it is answered.
        worker.serve_relayed_calls(kRelaySlice);
        std::optional<std::expected<jsrt::modules::EvaluationId, jsrt::event_loop::ScriptError>>
            result;
        {
            const std::scoped_lock lock(elsewhere_->mutex);
            result = std::move(elsewhere_->result);
        }
        if (!result) return std::nullopt;
        // With the result stored, the thread has only its wake left to do, so this join is short.
        // The isolate is taken back only after it.
        elsewhere_->thread.join();
        elsewhere_.reset();
        worker.hold_isolate();
        worker.stop_relaying();
        if (auto failed = evaluated(std::move(*result))) return failed;
    }
    std::optional<jsrt::modules::EvaluationOutcome> settled =
        worker.evaluation_outcome(evaluation_);
    // A module that has returned from its first run may still be waiting in a top-level await.
    if (!settled) return std::nullopt;
    if (!*settled) {
        return Outcome(std::unexpected(
            step_failure({jsrt::runtime::FailureStage::Evaluation, settled->error()},
                         kEvaluateFailed, past_deadline(), limit_)));
    }
    return Outcome(tarvex_script::script_runtime::build_module_set_entries(
        runtime_.package_provider.get(), set_));
}

// Returns a value only on failure. Empty means the evaluation has begun and the stage is now
// Evaluating, so the caller carries on.
std::optional<tarvex_platform::Result<ModuleSetEntries>> ModuleSetLoad::evaluated(
    std::expected<jsrt::modules::EvaluationId, jsrt::event_loop::ScriptError> evaluation) {
    using Outcome = tarvex_platform::Result<ModuleSetEntries>;
    if (!evaluation) {
        if (past_deadline()) return Outcome(std::unexpected(timeout_error(limit_)));
        return Outcome(
            std::unexpected(Error(std::string(kEvaluateFailed), script_error(evaluation.error()))));
    }
    evaluation_ = *evaluation;
    stage_ = Stage::Evaluating;
    return std::nullopt;
}

std::optional<tarvex_platform::Result<ModuleSetEntries>> ModuleSetLoad::step() {
    using Outcome = tarvex_platform::Result<ModuleSetEntries>;
    // Moved out, so it is given only once. The caller should stop stepping when it has a result,
    // as load_package_module_set does.
    if (failed_at_start_) return std::exchange(failed_at_start_, std::nullopt);
    if (stage_ == Stage::Dropped) return std::nullopt;
    if (stage_ == Stage::Elsewhere) {
        // The isolate is the other thread's: no poll until its top level has returned.
        wake_.take();
        if (watchdog_ && watchdog_->fired()) {
            // The watchdog's termination is dropped when it came while the top level was out
            // of the isolate in a relayed call; with the relay stopped, asked again, it reaches
            // the top level wherever it is.
            runtime_.worker->stop_relaying();
            runtime_.worker->isolate()->TerminateExecution();
        }
        auto done = advance();
        // If the top level has returned without a final result, the isolate is back on this thread
        // and the polling below can take over.
        if (done || stage_ == Stage::Elsewhere) return done;
    }
    if (past_deadline()) return Outcome(std::unexpected(timeout_error(limit_)));
    // A poll that ends the loop while the current stage waits means nothing can move it on.
    std::optional<Stage> polled_in;
    bool loop_ended = false;
    // Polls at most once for each stage. Loading is polled, advance() may move to Evaluating, and
    // that stage gets its own poll, because what the first one found says nothing about it.
    for (;;) {
        if (auto done = advance()) return done;
        if (stage_ == Stage::Elsewhere) return std::nullopt;
        if (polled_in == stage_) {
            // The event loop still has work, so this is an ordinary wait and the waker will call
            // for the next step.
            if (!loop_ended) return std::nullopt;
            return Outcome(std::unexpected(
                stage_ == Stage::Loading
                    ? Error(std::string(kLoadFailed), Error("module load stalled"))
                    : Error(std::string(kEvaluateFailed),
                            Error("top-level await stalled: the module is still waiting, but "
                                  "nothing is left that could settle it"))));
        }
        // Cleared before the poll, so a wake that arrives during it stays set and leads to another
        // step.
        wake_.take();
        auto polled = runtime_.worker->poll(wake_);
        if (!polled) {
            // A termination by the watchdog comes back as a poll error and is reported as the
            // time-out it is.
            if (past_deadline()) return Outcome(std::unexpected(timeout_error(limit_)));
            return Outcome(std::unexpected(script_error(polled.error())));
        }
        polled_in = stage_;
        loop_ended = *polled == jsrt::runtime::PollState::Ready;
    }
}

tarvex_platform::Result<ModuleSetEntries> load_package_module_set(
    tarvex_script::script_runtime::ScriptRuntime& runtime, boost::asio::io_context& io,
    const tarvex_script::script_runtime::ModuleSet& set, std::chrono::milliseconds deadline) {
    // Keeps `io` from running out of work while the runtime waits on another thread.
    auto guard = boost::asio::make_work_guard(io);
    // The empty handler only gives run_one_until something to run, so that it returns and the
    // woken flag is looked at. Posting is allowed from other threads, such as the watchdog's.
    jsrt::event_loop::Waker waker([&io] { boost::asio::post(io, [] {}); });
    ModuleSetLoad load(runtime, set, deadline, waker);
    for (;;) {
        if (auto done = load.step()) return std::move(*done);
        // The flag is tested before sleeping, so a wake that came during step() is not missed.
        // Once the deadline passes the wait ends too, and the next step() reports the time-out.
        while (!waker.is_woken() && Clock::now() < load.deadline()) {
            // A stopped io_context returns at once without running handlers, so without the
            // restart this loop would spin until the deadline.
            if (io.stopped()) io.restart();
            io.run_one_until(load.deadline());
        }
    }
}

} // namespace tarvex_engine
