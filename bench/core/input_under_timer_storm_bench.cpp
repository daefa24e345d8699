#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "script_packages/package_lock.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "sessions/session_stream.hpp"
#include "support/bench_session.hpp"
#include "support/percentile.hpp"
#include "support/stream_server.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

namespace channel = tarvex_platform::channel;
namespace runtime = tarvex_core::session::runtime;
using tarvex_records::terminal_text::SharedText;
using Clock = std::chrono::steady_clock;

constexpr int kCommands = 100;
constexpr std::chrono::milliseconds kTypingGap{50};
constexpr std::chrono::seconds kArrivalDeadline{10};
constexpr std::chrono::microseconds kPoll{200};
// What the package needs to fill its timers and reach its steady state.
constexpr std::chrono::milliseconds kStormWarmUp{500};

// As many timers live as the sandbox allows, each refilled as it fires, with a promise job.
constexpr std::string_view kTimerStorm =
    "let fired = 0;\n"
    "const tick = () => { fired++; queueMicrotask(() => { fired += 0; }); setTimeout(tick, 0); };\n"
    "for (;;) { try { setTimeout(tick, 0); } catch { break; } }\n";
constexpr std::string_view kPromiseStorm = "const hop = () => Promise.resolve().then(hop);\n"
                                           "const skip = () => queueMicrotask(skip);\n"
                                           "setInterval(() => { hop(); skip(); }, 100);\n";
constexpr std::string_view kBusyCallbacks =
    "setInterval(() => { const until = Date.now() + 1500; while (Date.now() < until) {} }, 10);\n";

// A session (the runtime thread as the GUI starts it, a real connection to a loopback server)
// whose sandboxed package runs `code`; a command typed every 50 ms. Each is timed from its send
// on the runtime channel, as Enter sends it, to the server reading its line: `p99_ms`,
// `median_ms` and `max_ms` over every command of every iteration.
void time_typed_commands(benchmark::State& state, std::string_view code) {
    std::vector<double> delays;
    for (auto _ : state) {
        tarvex_testing::TempDir home;
        std::filesystem::create_directories(home.path() / "ice");
        if (!tarvex_records::script_packages::package_lock_save(
                home.path(), "ice", {{.specifier = "tarvex://bench/storm"}})) {
            state.SkipWithError("the package lock was not written");
            return;
        }
        tarvex_bench::StreamServer server(std::make_shared<const std::string>());
        auto [output_tx, output_rx] = channel::make_bounded<runtime::SessionOutput>(
            tarvex_ui::sessions::kSessionOutputCapacity);
        auto [runtime_tx, runtime_rx] = channel::make_unbounded<runtime::RuntimeAction>();
        std::atomic<bool> connected{false};
        std::thread gui([output = std::move(output_rx), &connected]() mutable {
            while (auto received = output.blocking_receive()) {
                if (std::holds_alternative<runtime::event::Connected>(received->event))
                    connected.store(true);
            }
        });
        auto thread = runtime::spawn_session_runtime_thread(tarvex_bench::bench_session_start(
            std::move(output_tx), std::move(runtime_rx), runtime_tx, home.path(),
            tarvex_bench::one_package_engine("storm", std::string(code))));
        (void)runtime_tx.send(runtime::action::Connect{
            .host = SharedText("127.0.0.1"), .masks = {}, .on_connect = {}, .port = server.port()});
        const Clock::time_point connect_deadline = Clock::now() + kArrivalDeadline;
        while (!connected.load() && Clock::now() < connect_deadline)
            std::this_thread::sleep_for(kPoll);
        (void)runtime_tx.send(runtime::action::CommandInput{SharedText("ready")});
        const bool ready = server.heard_within(1, kArrivalDeadline, kPoll);
        std::this_thread::sleep_for(kStormWarmUp);
        bool heard = ready;
        for (int n = 0; heard && n < kCommands; ++n) {
            const Clock::time_point typed = Clock::now();
            (void)runtime_tx.send(runtime::action::CommandInput{SharedText("look")});
            heard = server.heard_within(static_cast<std::size_t>(n) + 2, kArrivalDeadline, kPoll);
            const Clock::time_point arrived = Clock::now();
            delays.push_back(std::chrono::duration<double, std::milli>(arrived - typed).count());
            std::this_thread::sleep_until(typed + kTypingGap);
        }
        (void)runtime_tx.send(runtime::action::Close{});
        thread.thread.join();
        gui.join();
        if (!heard) {
            state.SkipWithError("a typed command did not reach the server in time");
            return;
        }
    }
    state.counters["p99_ms"] = tarvex_bench::percentile(delays, 0.99);
    state.counters["median_ms"] = tarvex_bench::percentile(delays, 0.5);
    state.counters["max_ms"] = tarvex_bench::percentile(delays, 1.0);
}

// The package keeps 10,000 timers live and refills them.
void bm_input_under_timer_storm(benchmark::State& state) {
    time_typed_commands(state, kTimerStorm);
}
BENCHMARK(bm_input_under_timer_storm)->Iterations(1)->Unit(benchmark::kMillisecond);

// The package runs endless chains of promise jobs, each until its 2 s stop, a new one 100 ms
// after: the three stops before the sandbox disables it outlast the typing.
void bm_input_under_promise_storm(benchmark::State& state) {
    time_typed_commands(state, kPromiseStorm);
}
BENCHMARK(bm_input_under_promise_storm)->Iterations(1)->Unit(benchmark::kMillisecond);

// The package's timer callbacks are busy for 1.5 s each, 10 ms apart.
void bm_input_under_busy_callback(benchmark::State& state) {
    time_typed_commands(state, kBusyCallbacks);
}
BENCHMARK(bm_input_under_busy_callback)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
