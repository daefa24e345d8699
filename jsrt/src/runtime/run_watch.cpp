#include "runtime/run_watch.hpp"

#include "convert/strings.hpp"
#include "runtime/lost_interrupt.hpp"
#include "runtime/runtime.hpp"
#include "runtime/runtime_context.hpp"
#include "threads/thread_identity.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvex_jsrt::runtime {
namespace {

// How often the watchdog samples; a runaway run is stopped within its limit plus two of these.
constexpr std::chrono::milliseconds kSampleInterval{50};

// One thread for the process samples every watched runtime. It lives as long as the process
// (never joined), so a runtime built or dropped at exit never waits on it.
class Watchdog {
public:
    static Watchdog& instance() {
        static Watchdog* const watchdog = new Watchdog();
        return *watchdog;
    }

    void add(RunWatch* watch) {
        {
            const std::scoped_lock lock(mutex_);
            watches_.push_back(watch);
            if (!started_) {
                started_ = true;
                tarvex_platform::threads::spawn_named_thread("script-watch", [this] {
                    run();
                }).detach();
            }
        }
        wake_.notify_one();
    }

    // Once it returns, the thread is not inside `sample` of `watch` and never will be.
    void remove(RunWatch* watch) {
        const std::scoped_lock lock(mutex_);
        std::erase(watches_, watch);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (watches_.empty()) {
                wake_.wait(lock, [this] { return !watches_.empty(); });
            } else {
                wake_.wait_for(lock, kSampleInterval);
            }
            const auto now = std::chrono::steady_clock::now();
            for (RunWatch* watch : watches_)
                watch->sample(now);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<RunWatch*> watches_;
    bool started_ = false;
};

// The watches whose interrupt the watchdog has asked for since their script last came back
// from a relayed call. V8 keeps an asked-for interrupt with the thread holding the isolate at
// that moment, so one asked for while the script's thread waited out of the isolate never
// reaches it; that thread asks again on its return. An entry stands for at most one watch and
// goes when the watch is unwatched; one left from a run that has ended is harmless, since the
// interrupt checks that the run it was asked for still runs.
struct AskedInterrupts {
    struct Asked {
        RunWatch* watch;
        v8::InterruptCallback interrupt;
    };
    std::mutex mutex;
    std::vector<Asked> asked;
    // Nonzero while `asked` may hold any: a relayed call comes back without the lock then.
    std::atomic<std::size_t> count{0};

    static AskedInterrupts& instance() {
        static AskedInterrupts* const interrupts = new AskedInterrupts();
        return *interrupts;
    }

    void add(RunWatch* watch, v8::InterruptCallback interrupt) {
        const std::scoped_lock lock(mutex);
        if (std::ranges::find(asked, watch, &Asked::watch) != asked.end()) return;
        asked.push_back({watch, interrupt});
        count.store(asked.size(), std::memory_order_release);
    }

    std::optional<v8::InterruptCallback> take(RunWatch* watch) {
        if (count.load(std::memory_order_acquire) == 0) return std::nullopt;
        const std::scoped_lock lock(mutex);
        auto found = std::ranges::find(asked, watch, &Asked::watch);
        if (found == asked.end()) return std::nullopt;
        const v8::InterruptCallback interrupt = found->interrupt;
        asked.erase(found);
        count.store(asked.size(), std::memory_order_release);
        return interrupt;
    }
};

RunStop time_stop(v8::Isolate* isolate, std::chrono::milliseconds limit) {
    RunStop stop{.reason = StopReason::TimeLimit, .limit = limit};
    v8::HandleScope handles(isolate);
    v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(isolate, 1);
    if (trace->GetFrameCount() == 0) return stop;
    v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, 0);
    v8::Local<v8::String> name = frame->GetScriptNameOrSourceURL();
    if (!name.IsEmpty() && name->Length() > 0) stop.file = convert::utf8(isolate, name);
    if (frame->GetLineNumber() > 0) stop.line = frame->GetLineNumber();
    return stop;
}

} // namespace

RunWatch::RunWatch(v8::Isolate* isolate, std::chrono::milliseconds callback_limit,
                   std::chrono::milliseconds top_level_limit,
                   std::shared_ptr<std::atomic<bool>> external_exceeded)
    : isolate_(isolate), callback_limit_(callback_limit), top_level_limit_(top_level_limit),
      external_exceeded_(std::move(external_exceeded)) {}

RunWatch::~RunWatch() { unwatch(); }

void RunWatch::watch() {
    if (watched_) return;
    watched_ = true;
    Watchdog::instance().add(this);
}

void RunWatch::unwatch() {
    if (!watched_) return;
    watched_ = false;
    Watchdog::instance().remove(this);
    std::ignore = AskedInterrupts::instance().take(this);
}

void RunWatch::note_stop(RunStop stop) {
    if (!stop_) stop_ = std::move(stop);
}

bool RunWatch::stop_pending() const {
    return stop_.has_value() || external_exceeded_->load(std::memory_order_relaxed);
}

std::optional<RunStop> RunWatch::take_stop() {
    if (external_exceeded_->exchange(false, std::memory_order_relaxed)) {
        note_stop(RunStop{.reason = StopReason::OutOfMemory});
    }
    return std::exchange(stop_, std::nullopt);
}

void RunWatch::sample(std::chrono::steady_clock::time_point now) {
    const std::uint64_t state = state_.load(std::memory_order_relaxed);
    if ((state & kRunningBit) == 0) {
        seen_ = 0;
        return;
    }
    if (state != seen_) {
        seen_ = state;
        seen_since_ = now;
        return;
    }
    const std::chrono::milliseconds limit =
        (state & kTopLevelBit) != 0 ? top_level_limit_ : callback_limit_;
    if (now - seen_since_ < limit || requested_.load(std::memory_order_relaxed) == state) return;
    requested_.store(state, std::memory_order_relaxed);
    AskedInterrupts::instance().add(this, &RunWatch::on_interrupt);
    isolate_->RequestInterrupt(&RunWatch::on_interrupt, this);
}

void ask_again_for_lost_interrupt(v8::Isolate* isolate, RunWatch& watch) {
    // Run at once rather than asked for: this thread holds the isolate and is inside the
    // script, where the interrupt would have run, so it stops at the call it came back from.
    if (auto interrupt = AskedInterrupts::instance().take(&watch)) (*interrupt)(isolate, &watch);
}

// Runs on the owning thread inside the script, so the script's place can be read; a run that
// ended before the interrupt came is left alone.
void RunWatch::on_interrupt(v8::Isolate* isolate, void* data) {
    auto* watch = static_cast<RunWatch*>(data);
    const std::uint64_t state = watch->state_.load(std::memory_order_relaxed);
    if (state == 0 || state != watch->requested_.load(std::memory_order_relaxed)) return;
    const std::chrono::milliseconds limit =
        (state & kTopLevelBit) != 0 ? watch->top_level_limit_ : watch->callback_limit_;
    watch->note_stop(time_stop(isolate, limit));
    isolate->TerminateExecution();
}

ScriptRun::ScriptRun(Runtime& runtime, RunKind kind)
    : watch_(runtime.internals().watch), isolate_(runtime.isolate()) {
    watch_->enter(kind);
}

ScriptRun::~ScriptRun() {
    if (!ended_) std::ignore = end();
}

std::optional<RunStop> ScriptRun::end() {
    if (ended_) return std::nullopt;
    ended_ = true;
    if (!watch_->leave() || !watch_->stop_pending()) return std::nullopt;
    isolate_->CancelTerminateExecution();
    return watch_->take_stop();
}

std::string seconds_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return fmt::format("{} s", limit.count() / 1000);
    return fmt::format("{:g} s", static_cast<double>(limit.count()) / 1000.0);
}

std::string stop_text(const RunStop& stop) {
    switch (stop.reason) {
    case StopReason::TimeLimit:
        return "script terminated: it ran longer than " + seconds_text(stop.limit);
    case StopReason::OutOfMemory:
        return "script terminated: the runtime's heap limit was reached";
    }
    return "script terminated";
}

} // namespace tarvex_jsrt::runtime
