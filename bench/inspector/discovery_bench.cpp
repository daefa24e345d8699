// Discovery against a session's real inspector server on loopback, and the window's start to
// the front end's upgrade at that server under a private X server.
#include "discovery/read_inspector_targets.hpp"
#include "inspector/server.hpp"
#include "testing/child_process.hpp"
#include "testing/devtools_page.hpp"
#include "testing/ports.hpp"
#include "testing/xvfb.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace jsrt_inspector = tarvex_jsrt::inspector;

// Returns null when the server does not start; the reason is dropped. Port 0 lets the system pick
// a free port. A caller that wants to read what the server reports keeps its own share of `inbox`.
std::unique_ptr<jsrt_inspector::InspectorServer>
start_session_server(std::uint16_t port, std::shared_ptr<jsrt_inspector::Inbox> inbox) {
    auto started = jsrt_inspector::InspectorServer::start(
        {.listen = {.address = "127.0.0.1", .port = port},
         .target = {.id = "5d3c1a2b-0e4f-4a6b-9c8d-7e6f5a4b3c2d", .title = "tarvex", .url = {}},
         .v8_version = "10.2"},
        std::move(inbox), [] {});
    return started ? std::move(*started) : nullptr;
}

// Takes the port from the server's endpoint, not from the request, as a request for port 0 does
// not say which port was given.
std::string address_of(const jsrt_inspector::InspectorServer& server) {
    return "127.0.0.1:" + std::to_string(server.endpoint().port);
}

// The sample, in ms, at or under which `fraction` of `samples` (sorted here) lie.
double percentile_ms(std::vector<Clock::duration>& samples, double fraction) {
    // Without this, `size() - 1` would wrap round to a huge unsigned value.
    if (samples.empty()) return 0;
    std::ranges::sort(samples);
    // The cast rounds down. With 10 samples the last index is 9, so p50 gives 4.5 and reads index
    // 4, while p90 (8.1) and p99 (8.91) both read index 8, the second slowest.
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    return std::chrono::duration<double, std::milli>(samples[at]).count();
}

// Takes its own vector, which the first call sorts in place and the later two find already in
// order.
void report_percentiles(benchmark::State& state, std::vector<Clock::duration> samples) {
    state.counters["p50_ms"] = percentile_ms(samples, 0.50);
    state.counters["p90_ms"] = percentile_ms(samples, 0.90);
    state.counters["p99_ms"] = percentile_ms(samples, 0.99);
}

void bm_inspector_discovery(benchmark::State& state) {
    // One server answers all the iterations, so its start is in none of the samples.
    auto server = start_session_server(0, std::make_shared<jsrt_inspector::Inbox>());
    if (!server) {
        state.SkipWithError("the inspector server did not start");
        return;
    }
    const std::string address = address_of(*server);
    std::vector<Clock::duration> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto ws = tarvex_inspector::discovery::read_inspector_targets(address);
        samples.push_back(Clock::now() - start);
        if (!ws) state.SkipWithError(ws.error().full_text().c_str());
        benchmark::DoNotOptimize(ws);
    }
    report_percentiles(state, std::move(samples));
}
// The fixed count gives the percentiles a known base: with 2000 samples p99 reads index 1979,
// which leaves 20 slower ones above it.
BENCHMARK(bm_inspector_discovery)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The server comes up 2 s after discovery starts: how long after it listens the answer comes.
void bm_inspector_discovery_late_server(benchmark::State& state) {
    std::vector<Clock::duration> samples;
    for (auto _ : state) {
        // The port has to be settled here, since discovery is given the address before the server
        // exists.
        const std::uint16_t port = tarvex_testing::closed_port();
        Clock::time_point listening{};
        std::unique_ptr<jsrt_inspector::InspectorServer> server;
        std::thread late([&] {
            std::this_thread::sleep_for(2s);
            server = start_session_server(port, std::make_shared<jsrt_inspector::Inbox>());
            listening = Clock::now();
        });
        auto ws = tarvex_inspector::discovery::read_inspector_targets("127.0.0.1:" +
                                                                      std::to_string(port));
        // Read before the join, so that waiting for the thread is not counted as discovery time.
        const auto answered = Clock::now();
        // The thread writes `server` and `listening` through references, so it must have ended
        // before `listening` is read below and before either goes out of scope.
        late.join();
        if (!ws) state.SkipWithError(ws.error().full_text().c_str());
        // Leaves out the 2 s sleep: a server up at 2.003 s and an answer at 2.050 s make a sample
        // of 47 ms. The benchmark's own time column still includes the sleep.
        samples.push_back(answered - listening);
    }
    report_percentiles(state, std::move(samples));
}
BENCHMARK(bm_inspector_discovery_late_server)->Iterations(10)->Unit(benchmark::kMillisecond);

// From the program's start to the front end's WebSocket upgrade at the session's server.
void bm_inspector_open(benchmark::State& state) {
    if (!tarvex_testing::Xvfb::is_installed()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    auto xvfb = tarvex_testing::Xvfb::start();
    if (!xvfb) {
        state.SkipWithError(xvfb.error().full_text().c_str());
        return;
    }
    auto environment = tarvex_testing::web_engine_environment();
    environment.emplace_back("DISPLAY", xvfb->display());
    // Makes Qt use its X11 backend, so the window goes to the display named above even on a
    // Wayland desktop.
    environment.emplace_back("QT_QPA_PLATFORM", "xcb");
    std::vector<Clock::duration> samples;
    for (auto _ : state) {
        // A new inbox and server for each run, so a connection seen below cannot be left over from
        // the program of an earlier run.
        auto inbox = std::make_shared<jsrt_inspector::Inbox>();
        auto server = start_session_server(0, inbox);
        const auto start = Clock::now();
        auto program = tarvex_testing::ChildProcess::start(TARVEX_INSPECTOR_PROGRAM,
                                                           {.arguments = {address_of(*server)},
                                                            .environment = environment,
                                                            .unset = {"TARVEX_INSPECTOR_FRONTEND"},
                                                            .output = "/dev/null"});
        if (!program) {
            state.SkipWithError(program.error().full_text().c_str());
            return;
        }
        bool attached = false;
        while (!attached && Clock::now() - start < 60s) {
            // The short wait brings the loop back to its 60 s limit even when nothing arrives.
            inbox->wait_for(5ms);
            while (auto item = inbox->take()) {
                // The inbox is emptied to the end, so `attached ||` keeps an earlier match from
                // being overwritten by a later item of another kind.
                attached =
                    attached || std::holds_alternative<jsrt_inspector::FrontEndConnected>(*item);
            }
        }
        // Taken before `stop()`, so the program's shutdown is not in the sample.
        samples.push_back(Clock::now() - start);
        if (!attached) state.SkipWithError("the front end did not attach");
        program->stop();
    }
    report_percentiles(state, std::move(samples));
}
BENCHMARK(bm_inspector_open)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
