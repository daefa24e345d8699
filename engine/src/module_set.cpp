#include "module_set.hpp"

#include "runtime/drive.hpp"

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

// Terminates the isolate's running script once the deadline passes: top-level code stuck in
// a loop never returns to the drive, which could otherwise give up only between polls.
class Watchdog {
public:
    Watchdog(v8::Isolate* isolate, Clock::time_point deadline)
        : thread_([this, isolate, deadline] {
              std::unique_lock lock(mutex_);
              if (done_cv_.wait_until(lock, deadline, [this] { return done_; })) return;
              fired_ = true;
              isolate->TerminateExecution();
          }),
          isolate_(isolate) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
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
    std::thread thread_;
    v8::Isolate* isolate_;
};

// Rounded up, so a drive that gives up at it is past the deadline.
std::chrono::milliseconds remaining(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds{1});
}

Error timeout_error(std::chrono::milliseconds deadline) {
    return Error(std::string(kEvaluateFailed),
                 Error(fmt::format("the module set did not settle within {} ms (timed out)",
                                   deadline.count())));
}

// The failure of a drive step: an event-loop error goes out as it is, the others under
// `context`; running into the deadline is a time-out of the evaluation.
Error step_failure(const jsrt::runtime::RunFailure& failure, std::string_view context,
                   bool timed_out, std::chrono::milliseconds deadline) {
    if (timed_out) return timeout_error(deadline);
    if (failure.stage == jsrt::runtime::FailureStage::EventLoop) return script_error(failure.error);
    return Error(std::string(context), script_error(failure.error));
}

} // namespace

std::string module_set_text(const tarvex_script::script_runtime::ModuleSet& set) {
    std::string text;
    for (const std::string& specifier : set.module_specifiers)
        append_import(text, specifier);
    for (const std::string& specifier : set.package_specifiers)
        append_import(text, specifier);
    return text;
}

tarvex_platform::Result<std::vector<tarvex_script::script_runtime::ModuleSetEntry>>
load_package_module_set(tarvex_script::script_runtime::ScriptRuntime& runtime,
                        boost::asio::io_context& io,
                        const tarvex_script::script_runtime::ModuleSet& set,
                        std::chrono::milliseconds deadline) {
    if (set.module_specifiers.empty() && set.package_specifiers.empty()) return {};
    jsrt::runtime::Runtime& worker = *runtime.worker;
    const Clock::time_point until = Clock::now() + deadline;
    auto load = worker.load_main_module(std::string(kModuleSetUrl), module_set_text(set));
    if (!load) return std::unexpected(Error(std::string(kLoadFailed), std::move(load.error())));

    Watchdog watchdog(worker.isolate(), until);
    auto past_deadline = [&] { return watchdog.fired() || Clock::now() >= until; };
    auto module = jsrt::runtime::wait_for_load(worker, io, *load, remaining(until));
    if (!module)
        return std::unexpected(
            step_failure(module.error(), kLoadFailed, past_deadline(), deadline));
    auto evaluation = worker.evaluate_module(*module);
    if (!evaluation) {
        if (past_deadline()) return std::unexpected(timeout_error(deadline));
        return std::unexpected(
            Error(std::string(kEvaluateFailed), script_error(evaluation.error())));
    }
    auto settled = jsrt::runtime::wait_for_evaluation(worker, io, *evaluation, remaining(until));
    if (!settled) {
        return std::unexpected(
            step_failure(settled.error(), kEvaluateFailed, past_deadline(), deadline));
    }
    return tarvex_script::script_runtime::build_module_set_entries(runtime.package_provider.get(),
                                                                   set);
}

} // namespace tarvex_engine
