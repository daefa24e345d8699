#include "package_turns.hpp"

#include "error/exception_text.hpp"
#include "threads/thread_identity.hpp"

#include <v8.h>

#include <cassert>
#include <exception>
#include <string>
#include <utility>

namespace tarvex_engine {

namespace {

namespace jsrt = tarvex_jsrt;

/// How long `finish` serves a turn's native calls before it looks whether the turn ended.
constexpr std::chrono::microseconds kFinishServeSlice{2'000};
/// How long `finish` waits for the turn's end between two servings: a native call waiting
/// meanwhile is served that much later at most.
constexpr std::chrono::microseconds kFinishWait{200};

} // namespace

PackageTurns::PackageTurns(jsrt::runtime::Runtime& runtime, jsrt::event_loop::Waker wake)
    : runtime_(runtime), wake_(std::move(wake)),
      thread_(
          tarvex_platform::threads::spawn_named_thread("package-turns", [this] { run_turns(); })) {
    runtime_.relay_calls_from(thread_.get_id(), wake_);
    // Between turns the isolate is the session thread's.
    runtime_.hold_isolate();
}

PackageTurns::~PackageTurns() {
    // A native call waiting, and any later one, stops the turn instead of running.
    runtime_.stop_relaying();
    bool unfinished = false;
    {
        const std::scoped_lock lock(mutex_);
        quit_ = true;
        unfinished = running_ && !done_;
    }
    if (unfinished) runtime_.isolate()->TerminateExecution();
    changed_.notify_all();
    thread_.join();
    runtime_.hold_isolate();
    // A termination asked for after the turn had returned would stop the next script.
    if (unfinished) runtime_.isolate()->CancelTerminateExecution();
}

void PackageTurns::run_turns() {
    for (;;) {
        std::optional<jsrt::event_loop::Waker> waker;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return quit_ || asked_; });
            if (quit_) return;
            waker = std::exchange(asked_, std::nullopt);
        }
        TurnOutcome outcome;
        try {
            outcome = runtime_.poll_elsewhere(*waker);
        } catch (...) {
            outcome = std::unexpected(jsrt::event_loop::HostError{
                "a package's turn failed: " +
                tarvex_platform::exception_text(std::current_exception())});
        }
        {
            const std::scoped_lock lock(mutex_);
            done_ = std::move(outcome);
        }
        changed_.notify_all();
        wake_.wake();
    }
}

void PackageTurns::start(const jsrt::event_loop::Waker& waker) {
    assert(idle() && "a package's turn is already running");
    runtime_.release_isolate();
    running_ = true;
    {
        const std::scoped_lock lock(mutex_);
        asked_ = waker;
    }
    changed_.notify_all();
}

bool PackageTurns::collect() {
    std::optional<TurnOutcome> done;
    {
        const std::scoped_lock lock(mutex_);
        done = std::exchange(done_, std::nullopt);
    }
    if (!done) return false;
    // The package's thread let go of the isolate before it gave the outcome.
    runtime_.hold_isolate();
    running_ = false;
    ended_ = std::move(done);
    return true;
}

PackageTurns::Stepped PackageTurns::step(std::chrono::microseconds slice) {
    // Taken at each step, so the next call to serve or the turn's end wakes the engine again.
    wake_.take();
    Stepped stepped;
    if (running_) {
        stepped.served = runtime_.serve_relayed_calls(slice);
        if (!collect()) return stepped;
    }
    stepped.ended = std::exchange(ended_, std::nullopt);
    return stepped;
}

void PackageTurns::finish() {
    while (running_) {
        runtime_.serve_relayed_calls(kFinishServeSlice);
        if (collect()) return;
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kFinishWait, [this] { return done_.has_value(); });
    }
}

} // namespace tarvex_engine
