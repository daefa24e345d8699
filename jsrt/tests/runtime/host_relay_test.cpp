#include "harness.hpp"
#include "ops/op_binding.hpp"
#include "runtime/drive.hpp"
#include "runtime/runtime.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <v8.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarvex_jsrt::runtime {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stop that never reaches the script shows as this limit's error instead of the stop's own.
constexpr std::chrono::milliseconds kSpinLimit{3'000};
constexpr std::chrono::milliseconds kRelayGiveUp{10'000};

// What the owner does when the evaluating thread's relayed call reaches it. The op state holds
// only a pointer to it: the test reads it while the op state is the other thread's to use.
struct OwnerCall {
    std::function<void()> run;
    std::atomic<int> calls = 0;
};

void op_owner_call(ops::OpCall& call) {
    auto owner = call.state().borrow<OwnerCall*>();
    if (!owner) return;
    OwnerCall& called = ***owner;
    ++called.calls;
    if (called.run) called.run();
}

// When the owner asks the evaluating thread to stop, as a reload does.
enum class StopAt {
    BeforeItStarts, // the thread has not taken the isolate yet
    DuringItsCall,  // the thread waits, out of the isolate, for its call to come back
    AfterItsCall,   // the call came back: the thread takes the isolate again or already spins
    // The thread runs script, holding the isolate; only the relay is stopped, so what ends the
    // script is the refusal of its next call.
    WhileItRuns,
    Never, // only the runtime's own limits end it
};

// A runtime that evaluates on another thread, whose scripts reach the owner as `ownerCall()`.
struct RelayedRuntime {
    explicit RelayedRuntime(std::chrono::milliseconds top_level_limit = kSpinLimit) {
        runtime = testing::make_runtime(
            io, {.role = RuntimeRole::SandboxedPackage,
                 .permissions = PermissionSet{},
                 .extensions = {Extension{
                     .name = "owner",
                     .ops = {ops::sync_op<op_owner_call>("op_owner_call")},
                     .modules = {{"ext:owner/entry.js",
                                  "import { op_owner_call } from 'ext:core/ops';\n"
                                  "globalThis.ownerCall = op_owner_call;"}},
                     .entry_module = "ext:owner/entry.js",
                     .initialise_state = [this](OpState& state) { state.put(&owner); },
                 }},
                 .limits = {.top_level_time = top_level_limit},
                 .evaluates_elsewhere = true});
        if (!runtime) return;
        // A cell both threads see: the script says through it that it runs, and waits on it.
        testing::Entered entered(*runtime);
        v8::Local<v8::Value> buffer =
            testing::evaluate(entered, "globalThis.cell = new Int32Array(new SharedArrayBuffer(4));"
                                       " cell.buffer");
        cell_store = buffer.As<v8::SharedArrayBuffer>()->GetBackingStore();
    }

    std::atomic_ref<std::int32_t> cell() const {
        return std::atomic_ref<std::int32_t>(*static_cast<std::int32_t*>(cell_store->Data()));
    }

    std::optional<modules::ModuleId> loaded(std::string code) {
        auto load = runtime->load_main_module("file:///main.js", std::move(code));
        if (!load) return std::nullopt;
        auto module = wait_for_load(*runtime, io, *load, kRelayGiveUp);
        if (!module) return std::nullopt;
        return *module;
    }

    void stop() {
        runtime->stop_relaying();
        runtime->isolate()->TerminateExecution();
    }

    // Evaluates `module` on a thread of its own while this thread, the owner, serves its calls,
    // and stops it at `at` as a dropped module set load does; the evaluation's error text, or
    // "evaluated".
    std::string evaluate_stopped_at(modules::ModuleId module, StopAt at) {
        auto evaluated = elsewhere<modules::EvaluationId>(
            [this, module] { return runtime->evaluate_elsewhere(module); }, at);
        return evaluated ? "evaluated" : event_loop::display_text(evaluated.error());
    }

    // One turn of the event loop polled on a thread of its own, as `evaluate_stopped_at`
    // evaluates; "pending", "ready" or the poll's error text.
    std::string poll_stopped_at(StopAt at) {
        event_loop::Waker unused([] {});
        auto polled =
            elsewhere<PollState>([this, &unused] { return runtime->poll_elsewhere(unused); }, at);
        if (!polled) return event_loop::display_text(polled.error());
        return *polled == PollState::Pending ? "pending" : "ready";
    }

    template <typename T>
    std::expected<T, event_loop::ScriptError>
    elsewhere(const std::function<std::expected<T, event_loop::ScriptError>()>& work, StopAt at) {
        if (at == StopAt::DuringItsCall) owner.run = [this] { stop(); };
        std::mutex mutex;
        std::condition_variable changed;
        bool go = false;
        bool woken = false;
        std::optional<std::expected<T, event_loop::ScriptError>> result;
        event_loop::Waker waker([&] {
            {
                const std::scoped_lock lock(mutex);
                woken = true;
            }
            changed.notify_all();
        });
        std::thread evaluating([&] {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return go; });
            }
            auto done = work();
            {
                const std::scoped_lock lock(mutex);
                result = std::move(done);
            }
            waker.wake();
        });
        runtime->relay_calls_from(evaluating.get_id(), waker);
        if (at == StopAt::BeforeItStarts) stop();
        {
            const std::scoped_lock lock(mutex);
            go = true;
        }
        changed.notify_all();

        bool stopped = at != StopAt::AfterItsCall && at != StopAt::WhileItRuns;
        const auto give_up = Clock::now() + kRelayGiveUp;
        for (;;) {
            waker.take();
            runtime->serve_relayed_calls(2ms);
            if (!stopped && at == StopAt::AfterItsCall && owner.calls > 0) {
                stopped = true;
                stop();
            }
            if (!stopped && at == StopAt::WhileItRuns && cell().load() == 1) {
                stopped = true;
                runtime->stop_relaying();
                cell().store(2);
            }
            std::unique_lock lock(mutex);
            if (result) break;
            if (Clock::now() >= give_up) {
                ADD_FAILURE() << "the evaluating thread did not end";
                // Ends it anyway, so that the join below returns.
                runtime->isolate()->TerminateExecution();
            }
            changed.wait_for(lock, 10ms, [&] { return woken; });
            woken = false;
        }
        evaluating.join();
        runtime->hold_isolate();
        runtime->stop_relaying();
        runtime->isolate()->CancelTerminateExecution();
        return std::move(*result);
    }

    OwnerCall owner;
    boost::asio::io_context io;
    std::unique_ptr<Runtime> runtime;
    std::shared_ptr<v8::BackingStore> cell_store;
};

// V8 keeps a termination asked for with the thread that holds the isolate then: a stop that
// comes while the evaluating thread is out of the isolate must still end its script, long before
// the limit would.
TEST(HostRelay, AStopAtAnyPointOfTheEvaluatingThreadsLifeEndsItsScript) {
    constexpr const char* kCallsThenSpins = "ownerCall();\nfor (;;) {}\n";
    struct Case {
        const char* name;
        StopAt at;
        const char* code;
        const char* error;
        int calls;
    };
    const Case cases[] = {
        {"before it starts", StopAt::BeforeItStarts, kCallsThenSpins, "script terminated", 0},
        {"during its call", StopAt::DuringItsCall, kCallsThenSpins,
         "script execution was terminated", 1},
        {"after its call", StopAt::AfterItsCall, kCallsThenSpins, "script execution was terminated",
         1},
        // Its call is refused rather than run on the evaluating thread.
        {"while it runs", StopAt::WhileItRuns,
         "Atomics.store(cell, 0, 1);\nwhile (Atomics.load(cell, 0) !== 2) {}\nownerCall();\n"
         "for (;;) {}\n",
         "script execution was terminated", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelayedRuntime relayed;
        ASSERT_TRUE(relayed.runtime);
        auto module = relayed.loaded(c.code);
        ASSERT_TRUE(module);
        const auto started = Clock::now();
        EXPECT_EQ(relayed.evaluate_stopped_at(*module, c.at), c.error);
        EXPECT_LT(Clock::now() - started, kSpinLimit);
        EXPECT_EQ(relayed.owner.calls, c.calls);
        // The owner has the runtime back and runs script in it.
        EXPECT_EQ(testing::run(*relayed.runtime, "6 * 7"), "42");
    }
}

// The time limit's interrupt is asked for while the evaluating thread waits out of the isolate
// for its call; V8 does not carry it over when the thread takes the isolate back, yet the script
// that spins after the call must still end at its limit, once. A limit that ended an earlier
// run must not end a later one that calls the host.
TEST(HostRelay, TheTimeLimitReachedDuringARelayedCallEndsTheScriptOnItsReturn) {
    constexpr std::chrono::milliseconds kLimit{200};
    // Past the limit and the watchdog's sampling, with room for a loaded machine.
    constexpr std::chrono::milliseconds kCallTakes = kLimit + 600ms;
    struct Case {
        const char* name;
        const char* code;
        bool spins_first; // an earlier run on the owner ran into the limit
        const char* error;
        int calls;
    };
    const Case cases[] = {
        {"spins after its call", "ownerCall();\nfor (;;) {}\n", false,
         "script terminated: it ran longer than 0.2 s", 1},
        {"calls on after its call", "for (;;) ownerCall();\n", false,
         "script terminated: it ran longer than 0.2 s", 1},
        {"an earlier run was stopped", "ownerCall();\n", true, "evaluated", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelayedRuntime relayed(kLimit);
        ASSERT_TRUE(relayed.runtime);
        if (c.spins_first) {
            EXPECT_EQ(testing::run(*relayed.runtime, "for (;;) {}"),
                      "error: script terminated: it ran longer than 0.2 s");
            ASSERT_TRUE(relayed.runtime->take_stop());
        }
        auto module = relayed.loaded(c.code);
        ASSERT_TRUE(module);
        relayed.owner.run = [&] {
            // Only the first call is slow: the limit falls inside it.
            if (!c.spins_first && relayed.owner.calls == 1) std::this_thread::sleep_for(kCallTakes);
        };
        const auto started = Clock::now();
        EXPECT_EQ(relayed.evaluate_stopped_at(*module, StopAt::Never), c.error);
        EXPECT_LT(Clock::now() - started, kSpinLimit);
        if (!c.spins_first) {
            EXPECT_EQ(relayed.owner.calls, c.calls);
            // Where the script was: the call it came back from.
            std::optional<RunStop> stop = relayed.runtime->take_stop();
            EXPECT_TRUE(stop);
            if (stop) {
                EXPECT_EQ(stop->line, 1);
            }
        }
        EXPECT_EQ(testing::run(*relayed.runtime, "6 * 7"), "42");
    }
}

// A turn of the event loop polled on another thread: its due timer runs there, what the timer
// calls of the host runs on the owner, and the turn tells what is left; a relay stopped before
// the turn refuses it before any script runs.
TEST(HostRelay, ATurnPolledElsewhereRunsItsHostCallsOnTheOwner) {
    RelayedRuntime relayed;
    ASSERT_TRUE(relayed.runtime);
    std::optional<std::thread::id> called_on;
    relayed.owner.run = [&] { called_on = std::this_thread::get_id(); };
    EXPECT_EQ(testing::run(*relayed.runtime,
                           "setTimeout(() => { ownerCall(); Atomics.store(cell, 0, 1); }, 0);\n"
                           "setTimeout(() => {}, 60000);\n'armed'"),
              "armed");
    // The first timer is due once the owner's loop has run its handler.
    relayed.io.run_for(50ms);
    EXPECT_EQ(relayed.poll_stopped_at(StopAt::Never), "pending");
    EXPECT_EQ(called_on, std::this_thread::get_id());
    EXPECT_EQ(relayed.cell().load(), 1);

    relayed.owner.calls = 0;
    EXPECT_EQ(relayed.poll_stopped_at(StopAt::BeforeItStarts), "script terminated");
    EXPECT_EQ(relayed.owner.calls, 0);
    EXPECT_EQ(testing::run(*relayed.runtime, "6 * 7"), "42");
}

} // namespace
} // namespace tarvex_jsrt::runtime
