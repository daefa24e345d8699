/*
 * Blocks the runtime's own thread until a piece of script work has finished. One loop does the
 * work: it alternates between polling the runtime and running handlers of the given io_context
 * until a wake arrives, and the entry points differ only in the check that ends it and in what an
 * emptied loop means. Running a main module chains them: start the load, wait for it, start
 * evaluation, wait for that. Failures carry the stage they came from, except from the plain event
 * loop run, which returns the bare error.
 */
#include "runtime/drive.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <fmt/format.h>

namespace tarvex_jsrt::runtime {
namespace {

using Clock = std::chrono::steady_clock;

// What a drive checks after each wake, before polling: a value ends the drive.
template <typename T> using Check = std::function<std::optional<std::expected<T, RunFailure>>()>;

enum class AfterPoll { Continue, LoopEnded };

// Polls and waits until `check` yields a value. `on_loop_ended` decides what a loop with no
// work left means.
template <typename T>
std::expected<T, RunFailure> drive(Runtime& runtime, boost::asio::io_context& io,
                                   std::chrono::milliseconds timeout, const Check<T>& check,
                                   const std::function<std::expected<T, RunFailure>()>& on_ended) {
    // One deadline covers the whole drive, however many polls it takes.
    const Clock::time_point deadline = Clock::now() + timeout;
    // Keeps `io` from running out of work while the runtime waits on another thread.
    auto guard = boost::asio::make_work_guard(io);
    // The posted handler does nothing; it exists so that a blocked run_one_until returns and the
    // wait below looks at the waker again.
    event_loop::Waker waker([&io] { boost::asio::post(io, [] {}); });
    for (;;) {
        // Checked before the first poll too, so an outcome that is already there is returned
        // without polling, even with a zero timeout.
        if (auto done = check()) return std::move(*done);
        // Taken before the poll, not after it: a wake that arrives during the poll then still
        // counts and skips the wait.
        waker.take();
        auto polled = runtime.poll(waker);
        if (!polled) {
            return std::unexpected(RunFailure{FailureStage::EventLoop, std::move(polled.error())});
        }
        // Must come before the Ready test: the poll that empties the loop may also have produced
        // the outcome, which would otherwise be reported as a stall.
        if (auto done = check()) return std::move(*done);
        if (*polled == PollState::Ready) return on_ended();
        // A handler that ran need not be the waker's, so the flag decides, not the return of
        // run_one_until.
        while (!waker.is_woken()) {
            if (Clock::now() >= deadline) {
                // The stage is EventLoop even when a load or an evaluation was being waited for.
                return std::unexpected(RunFailure{
                    FailureStage::EventLoop,
                    event_loop::HostError{fmt::format("the event loop did not finish within {} ms",
                                                      timeout.count())}});
            }
            // A stopped io_context returns at once without running anything, so without the
            // restart this loop would spin until the deadline.
            if (io.stopped()) io.restart();
            io.run_one_until(deadline);
        }
    }
}

} // namespace

std::expected<void, event_loop::ScriptError>
run_event_loop(Runtime& runtime, boost::asio::io_context& io, std::chrono::milliseconds timeout) {
    // The check never yields, so only an empty loop, a failed poll or the deadline ends this
    // drive; the bool is a placeholder for success.
    auto ran = drive<bool>(
        runtime, io, timeout, [] { return std::optional<std::expected<bool, RunFailure>>(); },
        [] { return std::expected<bool, RunFailure>(true); });
    if (!ran) return std::unexpected(std::move(ran.error().error));
    return {};
}

std::expected<modules::ModuleId, RunFailure> wait_for_load(Runtime& runtime,
                                                           boost::asio::io_context& io,
                                                           modules::LoadId load,
                                                           std::chrono::milliseconds timeout) {
    using Outcome = std::expected<modules::ModuleId, RunFailure>;
    // Two layers: an empty optional means still loading and keeps the drive going, while a held
    // value is the finished load, either a module id or an error.
    auto check = [&]() -> std::optional<Outcome> {
        std::optional<modules::LoadOutcome> outcome = runtime.module_load_outcome(load);
        if (!outcome) return std::nullopt;
        if (!*outcome)
            return Outcome(std::unexpected(RunFailure{FailureStage::Load, outcome->error()}));
        return Outcome(**outcome);
    };
    return drive<modules::ModuleId>(runtime, io, timeout, check, [] {
        return Outcome(std::unexpected(
            RunFailure{FailureStage::Load, event_loop::HostError{"module load stalled"}}));
    });
}

std::expected<void, RunFailure> wait_for_evaluation(Runtime& runtime, boost::asio::io_context& io,
                                                    modules::EvaluationId evaluation,
                                                    std::chrono::milliseconds timeout) {
    using Outcome = std::expected<bool, RunFailure>;
    auto check = [&]() -> std::optional<Outcome> {
        std::optional<modules::EvaluationOutcome> outcome = runtime.evaluation_outcome(evaluation);
        if (!outcome) return std::nullopt;
        if (!*outcome) {
            return Outcome(std::unexpected(RunFailure{FailureStage::Evaluation, outcome->error()}));
        }
        return Outcome(true);
    };
    // Reached only when the loop is empty and the check has just found no outcome, so no later
    // poll could bring one.
    auto settled = drive<bool>(runtime, io, timeout, check, [] {
        return Outcome(std::unexpected(RunFailure{
            FailureStage::Evaluation,
            event_loop::HostError{"top-level await stalled: the module is still waiting, but "
                                  "nothing is left that could settle it"}}));
    });
    if (!settled) return std::unexpected(std::move(settled.error()));
    return {};
}

std::expected<void, RunFailure> run_main_module(Runtime& runtime, boost::asio::io_context& io,
                                                std::string url, std::optional<std::string> code,
                                                std::chrono::milliseconds timeout) {
    auto load = runtime.load_main_module(std::move(url), std::move(code));
    if (!load) {
        return std::unexpected(
            RunFailure{FailureStage::Load, event_loop::HostError{load.error().full_text()}});
    }
    // Loading and evaluation each get the full timeout: with 5000 ms the two waits together may
    // take close to 10000 ms.
    auto module = wait_for_load(runtime, io, *load, timeout);
    if (!module) return std::unexpected(std::move(module.error()));
    auto evaluation = runtime.evaluate_module(*module);
    if (!evaluation) {
        return std::unexpected(RunFailure{FailureStage::Evaluation, std::move(evaluation.error())});
    }
    return wait_for_evaluation(runtime, io, *evaluation, timeout);
}

} // namespace tarvex_jsrt::runtime
