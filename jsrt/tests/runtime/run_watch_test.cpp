/*
 * Checks that a runtime stops scripts that run too long or use too much memory, and that its caps
 * on timers and stored data hold. A test builds a sandboxed runtime with the limits it needs, runs
 * JavaScript through the harness and compares the resulting text, errors included. Code started by
 * a timer runs only while the runtime is polled, so the runaway timer test drives the event loop
 * itself. Stopping a script must leave the runtime usable, which the time and memory tests confirm
 * by running one more script afterwards.
 */
#include "runtime/run_watch.hpp"

#include "harness.hpp"
#include "runtime/drive.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace tarvex_jsrt::runtime {
namespace {

using namespace std::chrono_literals;

// The two limits differ so that the time in an error message shows which one applied: 0.3 s for a
// callback, 0.6 s for top-level code.
constexpr std::chrono::milliseconds kCallbackLimit{300};
constexpr std::chrono::milliseconds kTopLevelLimit{600};

// The permission set is empty but present, because a sandboxed role must be given one. Limits that
// a caller leaves out keep their defaults.
std::unique_ptr<Runtime> limited_runtime(boost::asio::io_context& io, RuntimeLimits limits) {
    return testing::make_runtime(
        io,
        {.role = RuntimeRole::SandboxedPackage, .permissions = PermissionSet{}, .limits = limits});
}

// Polls until the runtime reports an error, or fails the test after `within`.
std::string first_poll_error(Runtime& runtime, boost::asio::io_context& io,
                             std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    // The waker does nothing because the loop below polls again anyway, without waiting to be
    // woken.
    event_loop::Waker waker([] {});
    while (std::chrono::steady_clock::now() < until) {
        auto polled = runtime.poll(waker);
        if (!polled) return event_loop::display_text(polled.error());
        io.run_for(5ms);
    }
    // Running out of time gives this text instead of a failure of its own; the caller's comparison
    // with the expected message then fails.
    return "no error";
}

TEST(RunWatch, ARunawayTimerIsStoppedAtItsLimitWithItsPlaceAndTheRuntimeRunsAgain) {
    boost::asio::io_context io;
    auto runtime =
        limited_runtime(io, {.callback_time = kCallbackLimit, .top_level_time = kTopLevelLimit});
    ASSERT_TRUE(runtime);
    // The script completes with 'armed' before its timer fires, so the endless loop runs under the
    // callback limit and not the top-level one.
    EXPECT_EQ(testing::run(*runtime, "setTimeout(() => {\n  for (;;) {}\n}, 0); 'armed'"), "armed");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(first_poll_error(*runtime, io, 5s), "script terminated: it ran longer than 0.3 s");
    const auto took = std::chrono::steady_clock::now() - started;
    // The clock started before the first poll, so the callback's full 300 ms lie inside the
    // measured time. The extra second above leaves room for a slow machine.
    EXPECT_GE(took, kCallbackLimit);
    EXPECT_LT(took, kCallbackLimit + 1s);
    std::optional<RunStop> stop = runtime->take_stop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->reason, StopReason::TimeLimit);
    EXPECT_EQ(stop->limit, kCallbackLimit);
    EXPECT_EQ(stop->file, "file:///test.js");
    // Lines count from one: the loop is on the second line of the script, after the first line
    // feed.
    EXPECT_EQ(stop->line, 2);
    // Taking the stop clears it, so a second take finds nothing.
    EXPECT_FALSE(runtime->take_stop());
    EXPECT_EQ(testing::run(*runtime, "6 * 7"), "42");
}

TEST(RunWatch, TopLevelCodeHasTheLongerLimitAndShortRunsAreNeverStopped) {
    boost::asio::io_context io;
    auto runtime =
        limited_runtime(io, {.callback_time = kCallbackLimit, .top_level_time = kTopLevelLimit});
    ASSERT_TRUE(runtime);
    // Twice the callback limit, within the top-level one.
    EXPECT_EQ(testing::run(*runtime, "const end = Date.now() + 600 / 1.5;"
                                     " while (Date.now() < end) {} 'done'"),
              "done");
    // The script spun for 600 / 1.5 = 400 ms, which is over the 300 ms callback limit but under
    // the 600 ms for top-level code.
    EXPECT_FALSE(runtime->take_stop());
    // Many short runs in a row add up to more than a limit without being stopped.
    for (int i = 0; i < 20; ++i) {
        // Twenty runs of 40 ms make 800 ms, more than either limit, so the time must be counted
        // afresh for each run. The braces keep `e` local; a second top-level `const e` would be a
        // redeclaration error.
        ASSERT_EQ(
            testing::run(*runtime, "{ const e = Date.now() + 40; while (Date.now() < e) {} 1 }"),
            "1");
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(testing::run(*runtime, "for (;;) {}"),
              "error: script terminated: it ran longer than 0.6 s");
    EXPECT_GE(std::chrono::steady_clock::now() - started, kTopLevelLimit);
    EXPECT_EQ(testing::run(*runtime, "'again'"), "again");
}

TEST(RunWatch, ArrayBuffersPastTheExternalCapStopTheScript) {
    boost::asio::io_context io;
    auto runtime = limited_runtime(io, {.external_bytes = 8 * 1024 * 1024});
    ASSERT_TRUE(runtime);
    // Half of the 8 MiB cap, so a single buffer of this size must succeed.
    EXPECT_EQ(testing::run(*runtime, "new ArrayBuffer(4 * 1024 * 1024).byteLength"), "4194304");
    // Catching the allocation failure does not keep the script going.
    EXPECT_EQ(testing::run(*runtime,
                           "const kept = []; for (;;) {"
                           " try { kept.push(new ArrayBuffer(1024 * 1024)); } catch {} }"),
              "error: script terminated: the runtime's heap limit was reached");
    EXPECT_EQ(testing::run(*runtime, "'alive'"), "alive");
}

TEST(RuntimeLimits, TimersAreCappedPerRuntime) {
    boost::asio::io_context io;
    auto runtime = limited_runtime(io, {.live_timers = 3});
    ASSERT_TRUE(runtime);
    // Three long timers fill the cap, so the interval is refused with a RangeError. Clearing one
    // of them frees a place, and the next setTimeout returns its number again.
    EXPECT_EQ(testing::run(*runtime,
                           "const ids = [1, 2, 3].map(() => setTimeout(() => {}, 60000));"
                           " const out = [];"
                           " try { setInterval(() => {}, 1) } catch (e) { out.push(e.name, "
                           "e.message) }"
                           " clearTimeout(ids[0]); out.push(typeof setTimeout(() => {}, 1));"
                           " out.join(' | ')"),
              "RangeError | too many timers: at most 3 may be live at once | number");
}

TEST(RuntimeLimits, LocalStorageHoldsNoMoreThanItsQuota) {
    boost::asio::io_context io;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tarvex-quota-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Keys count towards the quota. Item 'a' takes 1 + 50 = 51 bytes, and 'b' would add 1 + 49 =
    // 50, making 101 of 100. The later replacement takes 1 + 90 = 91 and fits, while fifty
    // two-byte characters plus the key make 101 and are refused, leaving the 90 characters in
    // place.
    auto runtime = testing::make_runtime(io, {.role = RuntimeRole::SandboxedPackage,
                                              .permissions = PermissionSet{},
                                              .webstorage_dir = folder,
                                              .limits = {.storage_bytes = 100}});
    ASSERT_TRUE(runtime);
    EXPECT_EQ(
        testing::run(*runtime,
                     "const out = []; localStorage.setItem('a', 'x'.repeat(50));"
                     " try { localStorage.setItem('b', 'y'.repeat(49)) } catch (e) {"
                     " out.push(e.name, e.message) }"
                     // Replacing an item counts its new size only; two-byte characters count twice.
                     " localStorage.setItem('a', 'z'.repeat(90)); out.push(localStorage.length);"
                     " try { localStorage.setItem('a', '\\u00e9'.repeat(50)) } catch (e) { "
                     "out.push(e.name) }"
                     " out.push(localStorage.getItem('a').length); out.join(' | ')"),
        "QuotaExceededError | the storage quota of 100 bytes would be exceeded | 1 | "
        "QuotaExceededError | 90");
    // The runtime goes first, so its storage folder is not deleted while it is still in use.
    runtime.reset();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarvex_jsrt::runtime
