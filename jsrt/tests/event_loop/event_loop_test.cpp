/*
 * Drives runtimes through poll, a Waker and an Asio io_context, and checks what scripts see and
 * what the owner is told. Script callbacks run inside a poll; when a timer or a V8 task falls due
 * between polls, the waker is called and the owner has to poll again. Most tests use the fixture's
 * runtime and loop, either to the end through run_to_end or step by step to look between a wake
 * and the next poll. Others cover errors that leave a poll, dropping a runtime with live timers,
 * wakes from another thread and the heap limit.
 */
#include "harness.hpp"
#include "runtime/drive.hpp"
#include "runtime/runtime.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace tarvex_jsrt::event_loop {
namespace {

using namespace std::chrono_literals;

class EventLoopTest : public testing::LoopTest {};

TEST_F(EventLoopTest, TimersRunInDeadlineThenCreationOrderWithMicrotasksBetween) {
    struct Case {
        std::string_view name;
        std::string_view code;
        std::string_view expected;
    };
    // Each expected text is the log joined with spaces. In the microtask case m0 comes first
    // because the script's own microtasks drain before any timer runs, and m1 comes before t2
    // because they drain again after each timer callback. Clearing an unknown id or a value that
    // is no id must do nothing.
    constexpr Case kCases[] = {
        {"deadline order",
         "setTimeout(() => log.push('c'), 30); setTimeout(() => log.push('a'), 0);"
         "setTimeout(() => log.push('b'), 10);",
         "a b c"},
        {"equal deadlines keep creation order",
         "for (const name of ['a', 'b', 'c', 'd']) setTimeout(() => log.push(name), 5);",
         "a b c d"},
        {"a microtask queued by a timer runs before the next timer",
         "setTimeout(() => { log.push('t1'); Promise.resolve().then(() => log.push('m1')); }, 0);"
         "setTimeout(() => log.push('t2'), 0); queueMicrotask(() => log.push('m0'));",
         "m0 t1 m1 t2"},
        {"extra arguments are passed on", "setTimeout((a, b) => log.push(a + b), 1, 'x', 'y');",
         "xy"},
        {"cleared timers never run",
         "const id = setTimeout(() => log.push('never'), 5); setTimeout(() => log.push('ok'), 10);"
         "clearTimeout(id); clearTimeout(12345); clearTimeout('nonsense');",
         "ok"},
        {"an interval repeats until cleared",
         "let n = 0; const id = setInterval(() => { log.push('i' + ++n);"
         " if (n === 3) clearInterval(id); }, 1);",
         "i1 i2 i3"},
        {"a timer may clear a later one",
         "let later; setTimeout(() => { log.push('first'); clearTimeout(later); }, 0);"
         "later = setTimeout(() => log.push('later'), 0);",
         "first"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_to_end(c.code), c.expected);
    }
}

TEST_F(EventLoopTest, APendingTimerKeepsThePollPending) {
    testing::run(*runtime_, "setTimeout(() => {}, 20)");
    // The callback is empty because this test looks at the state poll returns, not at wakes.
    Waker waker([] {});
    auto polled = runtime_->poll(waker);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, runtime::PollState::Pending);
    ASSERT_TRUE(runtime::run_event_loop(*runtime_, io_, kTimeout));
    polled = runtime_->poll(waker);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, runtime::PollState::Ready);
}

// A timer storm gives its owner the thread back: a poll stops once its slice is spent, asks for
// the next one at once, and the timers left run there in their order.
TEST_F(EventLoopTest, APollRunsDueTimersForItsSliceAndLeavesTheRestInOrderForTheNext) {
    // The first timer spins for about 5 ms, longer than the 2 ms slice, so the first poll has
    // spent its time after one callback.
    auto sliced = testing::make_runtime(io_, {.timer_slice = 2ms});
    ASSERT_TRUE(sliced);
    testing::run(*sliced,
                 "globalThis.log = [];"
                 "setTimeout(() => { const end = Date.now() + 5; while (Date.now() < end) {}"
                 " log.push(0); }, 0);"
                 "for (let i = 1; i < 2000; i++) setTimeout(() => log.push(i), 0);");
    // Every timer falls due; no script runs outside a poll.
    io_.run_for(50ms);
    int wakes = 0;
    Waker waker([&wakes] { ++wakes; });
    auto polled = sliced->poll(waker);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, runtime::PollState::Pending);
    // The wake comes from the poll itself. The loop has already handled the expired timers, so
    // without it nothing would tell the owner to come back for the other 1999.
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(testing::run(*sliced, "log.length"), "1");
    ASSERT_TRUE(runtime::run_event_loop(*sliced, io_, kTimeout));
    // Gives 2000 when each value equals its index, and "false" if a single timer ran out of order.
    EXPECT_EQ(testing::run(*sliced, "log.every((v, i) => v === i) && log.length"), "2000");
}

TEST_F(EventLoopTest, AFiringTimerWakesTheWakerFromTheLoop) {
    bool woken = false;
    Waker waker([&woken] { woken = true; });
    testing::run(*runtime_, "globalThis.fired = false; setTimeout(() => { fired = true; }, 1)");
    // The loop can wake the owner only through a waker it was given, so this poll has to come
    // before run_one.
    ASSERT_TRUE(runtime_->poll(waker));
    // The Asio handler only records and wakes; script runs in the next poll.
    io_.run_one();
    EXPECT_TRUE(woken);
    // Reading the flag runs a script, which shows that executing a script does not fire due
    // timers.
    EXPECT_EQ(testing::run(*runtime_, "fired"), "false");
    ASSERT_TRUE(runtime_->poll(waker));
    EXPECT_EQ(testing::run(*runtime_, "fired"), "true");
}

TEST_F(EventLoopTest, AForegroundTaskV8PostsWakesTheOwnerAndRunsInTheNextPoll) {
    // Atomic because V8 may post tasks from its worker threads.
    std::atomic<bool> woken = false;
    Waker waker([&woken] { woken = true; });
    testing::run(*runtime_,
                 "globalThis.cleaned = [];\n"
                 "globalThis.registry = new FinalizationRegistry((t) => cleaned.push(t));\n"
                 "(() => { registry.register({}, 'gone'); })();");
    // A registration that is still open does not count as pending work, so the poll is Ready and
    // must not have woken anyone. The object was made inside a function that has returned, so no
    // variable keeps it alive for the collection below.
    ASSERT_EQ(runtime_->poll(waker), runtime::PollState::Ready);
    ASSERT_FALSE(woken);
    {
        // The isolate must be entered for the collection. The block leaves it again before the
        // next script runs.
        testing::Entered entered(*runtime_);
        // A full collection finds the dropped object; V8 posts its cleanup as a task.
        runtime_->isolate()->LowMemoryNotification();
    }
    EXPECT_TRUE(woken);
    EXPECT_EQ(testing::run(*runtime_, "cleaned.join()"), "");
    ASSERT_TRUE(runtime_->poll(waker));
    EXPECT_EQ(testing::run(*runtime_, "cleaned.join()"), "gone");
}

TEST_F(EventLoopTest, ADelayedForegroundTaskWakesTheOwnerOnlyWhenItFallsDue) {
    std::atomic<bool> woken = false;
    Waker waker([&woken] { woken = true; });
    // The wait's time-out is a delayed task V8 posts for the isolate; nothing else is pending,
    // so only the loop's own timer for that task can wake the owner.
    testing::run(*runtime_,
                 "globalThis.outcome = 'waiting';\n"
                 "const cell = new Int32Array(new SharedArrayBuffer(4));\n"
                 "Atomics.waitAsync(cell, 0, 0, 20).value.then((v) => { outcome = v; });");
    // The cell holds 0, the value waited on, so the wait really starts, and with no notify it ends
    // after 20 ms. The poll is Ready all the same, so Ready does not mean that no delayed V8 task
    // is outstanding.
    ASSERT_EQ(runtime_->poll(waker), runtime::PollState::Ready);
    EXPECT_FALSE(woken);
    ASSERT_TRUE(tarvex_testing::run_until(io_, kTimeout, [&woken] { return woken.load(); }));
    // The wake alone changes nothing in script; the promise settles in the poll that follows.
    EXPECT_EQ(testing::run(*runtime_, "outcome"), "waiting");
    ASSERT_TRUE(runtime_->poll(waker));
    EXPECT_EQ(testing::run(*runtime_, "outcome"), "timed-out");
}

TEST_F(EventLoopTest, UncaughtErrorsBecomeThePollsErrorAndTheRuntimeGoesOn) {
    struct Case {
        std::string_view name;
        std::string_view code;
        std::string_view expected_start;
    };
    constexpr Case kCases[] = {
        {"thrown in a timer",
         "setTimeout(function tick() {\n  throw new Error('tick failed');\n}, 0);",
         "Uncaught Error: tick failed\n    at tick (file:///test.js:3:9)"},
        {"rejected without a handler", "Promise.reject(new RangeError('nobody listens'));",
         "Uncaught (in promise) RangeError: nobody listens"},
        {"rejected inside a timer", "setTimeout(async () => { throw 'plain text'; }, 0);",
         "Uncaught (in promise) plain text"},
        {"thrown in a microtask", "queueMicrotask(() => { null.x; });",
         "Uncaught TypeError: Cannot read properties of null"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string result = run_to_end(c.code);
        // Compares the start only, since stack frames may follow the expected text.
        EXPECT_TRUE(result.starts_with("loop error: " + std::string(c.expected_start))) << result;
        // The same runtime must work on after the error, with nothing of the failed case reported
        // a second time.
        EXPECT_EQ(run_to_end("setTimeout(() => log.push('still running'), 0);"), "still running");
    }
}

TEST_F(EventLoopTest, ARejectionHandledBeforeTheCheckIsNotReported) {
    // The promise has no handler when it is rejected; the microtask adds one. Rejections must
    // therefore be judged after the microtasks have drained, or this one would be reported too
    // early.
    EXPECT_EQ(run_to_end("const p = Promise.reject(new Error('late'));"
                         "queueMicrotask(() => p.catch(e => log.push('caught ' + e.message)));"),
              "caught late");
}

TEST_F(EventLoopTest, UncaughtErrorsCarryNameMessageAndFrames) {
    testing::run(*runtime_, "function inner() { throw new TypeError('deep'); }\n"
                            "setTimeout(function outer() { inner(); }, 0);");
    auto looped = runtime::run_event_loop(*runtime_, io_, kTimeout);
    ASSERT_FALSE(looped);
    const auto* exception = std::get_if<ScriptException>(&looped.error());
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->name, "TypeError");
    EXPECT_EQ(exception->message, "deep");
    EXPECT_EQ(exception->exception_message, "Uncaught TypeError: deep");
    // An assertion that stops the test, because the lines below index the first two frames.
    ASSERT_GE(exception->frames.size(), 2u);
    EXPECT_EQ(exception->frames[0].function_name, "inner");
    EXPECT_EQ(exception->frames[0].file, "file:///test.js");
    EXPECT_EQ(exception->frames[0].line, 1);
    // "function inner() { throw " is 25 characters long, so "new" starts at column 26, counted
    // from 1.
    EXPECT_EQ(exception->frames[0].column, 26);
    EXPECT_EQ(exception->frames[1].function_name, "outer");
    EXPECT_EQ(exception->frames[1].line, 2);
}

// A timer still waiting on the loop would keep it from running out of work; one already due
// has its handler run against the dropped queue (which the sanitizers would catch misusing it).
TEST_F(EventLoopTest, DroppingARuntimeCancelsItsTimers) {
    testing::run(*runtime_, "setTimeout(() => {}, 0); setInterval(() => {}, 1);"
                            "setTimeout(() => {}, 3600000);");
    runtime_.reset();
    // Runs the handlers that are ready without waiting. The context counts as stopped only once no
    // work is outstanding, so the timer set an hour ahead must have been cancelled.
    io_.poll();
    EXPECT_TRUE(io_.stopped());
}

TEST_F(EventLoopTest, AWakeFromAnotherThreadEndsTheWait) {
    // A plain bool is enough: the waker posts to the loop, so the write happens on this thread in
    // run_for.
    bool woken = false;
    Waker waker([this, &woken] { boost::asio::post(io_, [&woken] { woken = true; }); });
    std::thread other([waker] {
        waker.wake();
        waker.wake(); // coalesced with the first
    });
    other.join();
    io_.run_for(100ms);
    EXPECT_TRUE(woken);
    // The thread woke its own copy of the waker, so copies share one flag. Two wakes leave one to
    // take, and taking it clears the flag.
    EXPECT_TRUE(waker.take());
    EXPECT_FALSE(waker.take());
}

TEST_F(EventLoopTest, AHeapLimitTerminatesTheScriptAndTheRuntimeGoesOn) {
    boost::asio::io_context io;
    // Each array has 100,000 elements of at least 4 bytes, so fewer than 90 of them pass 32 MiB.
    auto limited = testing::make_runtime(io, {.limits = {.heap_bytes = 32 * 1024 * 1024}});
    ASSERT_TRUE(limited);
    EXPECT_EQ(
        testing::run(*limited, "const hoard = []; for (;;) hoard.push(new Array(1e5).fill(1));"),
        "error: script terminated: the runtime's heap limit was reached");
    // The termination must not stick to the isolate, or this script would be stopped as well.
    EXPECT_EQ(testing::run(*limited, "6 * 7"), "42");
}

} // namespace
} // namespace tarvex_jsrt::event_loop
