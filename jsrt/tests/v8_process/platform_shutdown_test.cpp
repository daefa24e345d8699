#include "testing/scoped_environment.hpp"
#include "v8_process/v8_platform.hpp"

#include <gtest/gtest.h>
#include <v8.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace v8_process = tarvex_jsrt::v8_process;

// Enough live objects that the old generation fills and the collector marks it on the
// platform's worker threads while the script still allocates.
constexpr char kMarkingScript[] = R"js(
globalThis.kept = [];
for (let round = 0; round < 40; ++round) {
  const rows = [];
  for (let i = 0; i < 50000; ++i) rows.push({ i, text: "row " + i });
  kept.push(rows);
}
kept.length
)js";

constexpr int kWorkersLeft = 3;

std::ptrdiff_t thread_count() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

std::ptrdiff_t threads_before_v8 = 0;

// Registered before V8 starts, so it runs after V8's own end at exit.
void fail_if_workers_remain() {
    if (thread_count() == threads_before_v8) return;
    std::fprintf(stderr, "platform worker threads still running after V8's end\n");
    std::_Exit(kWorkersLeft);
}

// Both stay for the life of the child; a kept isolate needs its allocator to the end.
v8::ArrayBuffer::Allocator* allocator = nullptr;
v8::Isolate* isolate = nullptr;

// Makes the isolate and marks a large heap in it; exits with 2 when the script fails.
void mark_a_large_heap() {
    allocator = v8::ArrayBuffer::Allocator::NewDefaultAllocator();
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = allocator;
    isolate = v8_process::new_isolate(params);
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handles(isolate);
    v8::Local<v8::Context> context = v8::Context::New(isolate);
    v8::Context::Scope context_scope(context);
    v8::Local<v8::String> source = v8::String::NewFromUtf8Literal(isolate, kMarkingScript);
    v8::Local<v8::Value> result =
        v8::Script::Compile(context, source).ToLocalChecked()->Run(context).ToLocalChecked();
    if (result->Int32Value(context).FromJust() != 40) std::_Exit(2);
}

// In a child process: marks a large heap, then exits with the isolate disposed first or, as a
// holder that never disposes it would, still live.
[[noreturn]] void mark_a_large_heap_then_exit(bool dispose_first) {
    threads_before_v8 = thread_count();
    if (dispose_first) std::atexit(fail_if_workers_remain);
    v8_process::initialize_v8_platform();
    mark_a_large_heap();
    if (dispose_first) {
        v8_process::dispose_isolate(isolate);
        delete allocator;
    }
    std::exit(0);
}

// In a child process: V8 started alone starts no thread (else exits 1); marking a large heap
// then starts the workers it runs on (else exits 4).
[[noreturn]] void start_v8_then_mark_then_exit() {
    threads_before_v8 = thread_count();
    v8_process::initialize_v8_platform();
    if (thread_count() != threads_before_v8) std::_Exit(1);
    mark_a_large_heap();
    if (thread_count() <= threads_before_v8) std::_Exit(4);
    v8_process::dispose_isolate(isolate);
    delete allocator;
    std::exit(0);
}

// A program whose sessions run no script starts V8 but none of its worker threads; the first
// background work starts them.
TEST(PlatformShutdown, WorkerThreadsStartWithTheFirstBackgroundWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_v8_then_mark_then_exit(), ::testing::ExitedWithCode(0), "");
}

// The sanitizer's options with the leak check off: the heap an undisposed isolate leaves
// behind is the point of that case, not a leak.
std::string without_leak_check() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options != nullptr ? options : "") + ":detect_leaks=0";
}

// The process's end takes V8 down while its workers may still be marking: every run ends
// cleanly, and once the isolate is gone the workers are joined before the process ends.
TEST(PlatformShutdown, ExitWhileTheHeapIsMarkedEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kRuns = 5;
    const auto exits_cleanly = [](bool dispose_first) {
        for (int run = 0; run < kRuns; ++run) {
            EXPECT_EXIT(mark_a_large_heap_then_exit(dispose_first), ::testing::ExitedWithCode(0),
                        "")
                << "run " << run;
        }
    };
    {
        SCOPED_TRACE("isolate disposed before exit");
        exits_cleanly(true);
    }
    {
        SCOPED_TRACE("isolate live at exit");
        const tarvex_testing::ScopedEnvironment no_leak_check{
            {"ASAN_OPTIONS", without_leak_check()}};
        exits_cleanly(false);
    }
}

} // namespace
