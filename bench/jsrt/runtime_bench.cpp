#include "runtime/runtime.hpp"

#include "ops/async_op.hpp"
#include "ops/op_binding.hpp"
#include "runtime/drive.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using tarvex_jsrt::ops::async_op;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::sync_op;
using tarvex_jsrt::runtime::Extension;
using tarvex_jsrt::runtime::OpState;
using tarvex_jsrt::runtime::Runtime;
using tarvex_jsrt::runtime::RuntimeOptions;

std::uint32_t op_add(OpCall&, std::uint32_t a, std::uint32_t b) { return a + b; }

boost::asio::awaitable<std::uint32_t> add_on_loop(std::uint32_t a, std::uint32_t b) {
    co_return a + b;
}
boost::asio::awaitable<std::uint32_t> op_add_async(OpCall&, std::uint32_t a, std::uint32_t b) {
    return add_on_loop(a, b);
}

struct SessionCells {
    std::uint32_t session_id = 1;
};

// Extensions shaped like the session runtime's: the same op counts (94, 60 and 21), each
// entry module importing every op of its extension and installing a global from them. The
// entry modules are small, so this measures the host's part of building a runtime.
Extension extension_with_ops(std::string name, int count) {
    Extension extension{.name = name};
    std::string imports;
    for (int i = 0; i < count; ++i) {
        const std::string op = fmt::format("op_{}_{}", name, i);
        extension.ops.push_back(sync_op<op_add>(op));
        imports += (i == 0 ? "" : ", ") + op;
    }
    const std::string entry = "ext:" + name + "/entry.js";
    extension.modules.push_back(
        {entry, fmt::format("import {{ {} }} from 'ext:core/ops';\n"
                            "Object.defineProperty(globalThis, '__{}', {{ value: [{}] }});",
                            imports, name, imports)});
    extension.entry_module = entry;
    extension.initialise_state = [](OpState& state) { state.put(SessionCells{}); };
    return extension;
}

enum class Extensions { None, Session };

RuntimeOptions session_options(boost::asio::io_context& io, Extensions extensions) {
    RuntimeOptions options{.io = &io};
    if (extensions == Extensions::Session) {
        options.extensions = {extension_with_ops("core", 94), extension_with_ops("mapper", 60),
                              extension_with_ops("widgets", 21)};
    }
    return options;
}

void bm_runtime_create(benchmark::State& state, Extensions extensions) {
    boost::asio::io_context io;
    // The first runtime of a process also builds the shared snapshot: keep it out.
    if (!Runtime::create(session_options(io, extensions))) {
        state.SkipWithError("runtime not built");
        return;
    }
    for (auto _ : state) {
        auto runtime = Runtime::create(session_options(io, extensions));
        if (!runtime) {
            state.SkipWithError("runtime not built");
            return;
        }
        benchmark::DoNotOptimize(runtime);
        state.PauseTiming();
        runtime->reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(bm_runtime_create, bare, Extensions::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_runtime_create, session_extensions, Extensions::Session)
    ->Unit(benchmark::kMillisecond);

// Arg 1: the runtime is watched as a sandboxed package's is, with time limits the watchdog
// thread samples; arg 0: no limits, so it is never watched.
void bm_op_call(benchmark::State& state) {
    constexpr int kCallsPerScript = 10000;
    boost::asio::io_context io;
    tarvex_jsrt::runtime::RuntimeLimits limits;
    if (state.range(0) != 0) {
        limits.callback_time = std::chrono::seconds(2);
        limits.top_level_time = std::chrono::seconds(10);
    }
    auto runtime = Runtime::create(RuntimeOptions{
        .extensions = {Extension{
            .name = "bench",
            .ops = {sync_op<op_add>("op_add")},
            .modules = {{"ext:bench/entry.js",
                         "import { op_add } from 'ext:core/ops'; globalThis.op_add = op_add;"}},
            .entry_module = "ext:bench/entry.js"}},
        .io = &io,
        .limits = limits});
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    const std::string loop =
        fmt::format("{{ let sum = 0; for (let i = 0; i < {}; ++i) sum = op_add(sum, 1); sum }}",
                    kCallsPerScript);
    for (auto _ : state) {
        auto result = (*runtime)->execute_script("", loop);
        if (!result) {
            state.SkipWithError("script failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    // An inverted rate is seconds per call, printed with an SI prefix ("120n" is 120 ns).
    state.counters["seconds_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerScript,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(bm_op_call)->ArgName("watched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One await of an async op whose work finishes at once: promise, spawn on the loop, answer
// through the inbox, wake, settle in the next poll and resume the awaiting function.
void bm_async_op_roundtrip(benchmark::State& state) {
    constexpr int kCallsPerRun = 1000;
    boost::asio::io_context io;
    auto runtime = Runtime::create(RuntimeOptions{
        .extensions = {Extension{
            .name = "bench",
            .ops = {async_op<op_add_async>("op_add_async")},
            .modules = {{"ext:bench/entry.js", "import { op_add_async } from 'ext:core/ops';"
                                               " globalThis.op_add_async = op_add_async;"}},
            .entry_module = "ext:bench/entry.js"}},
        .io = &io});
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    const std::string run = fmt::format(
        "(async () => {{ let sum = 0; for (let i = 0; i < {}; ++i) sum = await op_add_async(sum, "
        "1); globalThis.sum = sum; }})(); 0",
        kCallsPerRun);
    for (auto _ : state) {
        auto started = (*runtime)->execute_script("", run);
        auto finished =
            tarvex_jsrt::runtime::run_event_loop(**runtime, io, std::chrono::seconds(60));
        if (!started || !finished) {
            state.SkipWithError("script failed");
            return;
        }
    }
    state.counters["seconds_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(bm_async_op_roundtrip)->Unit(benchmark::kMillisecond);

} // namespace
