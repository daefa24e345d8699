#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "script_packages/package_lock.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "sessions/session_stream.hpp"
#include "support/allocation_counter.hpp"
#include "support/bench_session.hpp"
#include "support/game_stream.hpp"
#include "support/stream_server.hpp"
#include "support/trigger_set.hpp"
#include "testing/process_memory.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace channel = tarvex_platform::channel;
namespace runtime = tarvex_core::session::runtime;
using tarvex_records::terminal_text::SharedText;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLines = 200'000;
constexpr std::size_t kFiringEvery = 100;
// Coprime with every trigger count below, so the firing lines go round all the triggers.
constexpr std::size_t kTriggerStride = 37;
constexpr std::chrono::seconds kStreamDeadline{120};
constexpr std::chrono::seconds kFiringsDeadline{10};
constexpr std::chrono::seconds kScriptsDeadline{30};

// The GUI's end of a session's output channel on a thread of its own, draining it as fast as it
// fills: it notes the moment the session reported `Connected` and the moment the stream's last
// line reached it, with the process's allocation count at both, and the main pane's rows by then.
class GuiStandIn {
public:
    /// With `watched_row`, it also notes when the main pane shows that row.
    explicit GuiStandIn(channel::MpscReceiver<runtime::SessionOutput> output,
                        std::string watched_row = {})
        : watched_row_(std::move(watched_row)),
          thread_([this, output = std::move(output)]() mutable { drain(output); }) {}
    ~GuiStandIn() { thread_.join(); }
    GuiStandIn(const GuiStandIn&) = delete;
    GuiStandIn& operator=(const GuiStandIn&) = delete;

    /// Waits until the stream's last line has arrived; false when it did not in time.
    [[nodiscard]] bool wait_for_end(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [&] { return saw_end_; });
    }
    /// Waits until the main pane has shown the watched row; false when it did not in time.
    [[nodiscard]] bool wait_for_watched_row(std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [&] { return saw_watched_row_; });
    }
    [[nodiscard]] double seconds() const {
        return std::chrono::duration<double>(ended_at_ - connected_at_).count();
    }
    [[nodiscard]] std::uint64_t allocations() const {
        return allocations_at_end_ - allocations_at_connect_;
    }
    [[nodiscard]] std::uint64_t rows() const { return rows_; }

private:
    void drain(channel::MpscReceiver<runtime::SessionOutput>& output) {
        while (auto received = output.blocking_receive()) {
            if (std::holds_alternative<runtime::event::Connected>(received->event)) {
                connected_at_ = Clock::now();
                allocations_at_connect_ = tarvex_bench::allocations_so_far();
            }
            const auto* batch = std::get_if<runtime::event::OutputBatch>(&received->event);
            if (batch && !seen_end_) rows_ += ended_rows(*batch->updates);
            if (batch && !watched_row_.empty() && shows(*batch->updates, watched_row_)) {
                std::lock_guard lock(mutex_);
                saw_watched_row_ = true;
                ended_.notify_all();
            }
            if (batch && !seen_end_ && shows_end(*batch->updates)) {
                ended_at_ = Clock::now();
                allocations_at_end_ = tarvex_bench::allocations_so_far();
                seen_end_ = true;
                std::lock_guard lock(mutex_);
                saw_end_ = true;
                ended_.notify_all();
            }
        }
    }

    static std::uint64_t ended_rows(const std::vector<runtime::BufferUpdate>& updates) {
        return static_cast<std::uint64_t>(
            std::ranges::count_if(updates, [](const runtime::BufferUpdate& update) {
                return update.kind == runtime::BufferUpdateKind::EndLine &&
                       update.pane_id == runtime::kMainPaneId;
            }));
    }

    static bool shows(const std::vector<runtime::BufferUpdate>& updates, std::string_view text) {
        return std::ranges::any_of(updates, [&](const runtime::BufferUpdate& update) {
            return update.kind == runtime::BufferUpdateKind::Append && update.line &&
                   update.line->text == text;
        });
    }
    static bool shows_end(const std::vector<runtime::BufferUpdate>& updates) {
        return shows(updates, tarvex_bench::kGameLinesEnd);
    }

    Clock::time_point connected_at_{};
    Clock::time_point ended_at_{};
    std::uint64_t allocations_at_connect_ = 0;
    std::uint64_t allocations_at_end_ = 0;
    std::uint64_t rows_ = 0;
    // The drain's own copy, read without the lock.
    bool seen_end_ = false;
    const std::string watched_row_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool saw_end_ = false;
    bool saw_watched_row_ = false;
    std::thread thread_;
};

struct RunFigures {
    double seconds = 0;
    std::uint64_t allocations = 0;
    std::uint64_t peak_resident_bytes = 0;
    /// The main pane's rows when the stream's last line showed.
    std::uint64_t rows = 0;
};

struct RunOptions {
    runtime::ScriptEngineFactory build_scripts{};
    std::function<bool(const std::filesystem::path&)> prepare_home{};
    /// None for a server that writes as fast as the session reads.
    std::optional<tarvex_bench::StreamPacing> pacing{};
    /// A row the scripts show once they are ready for the stream; the session connects after it.
    std::string ready_row{};
};

// One session from start to close against a server streaming `stream`; none when the stream's
// end did not show in time or the server did not hear every firing's command.
std::optional<RunFigures> run_session(const std::shared_ptr<const std::string>& stream,
                                      std::size_t triggers, std::size_t firings,
                                      benchmark::State& state, RunOptions options = {}) {
    tarvex_testing::TempDir home;
    std::filesystem::create_directories(home.path() / "ice" / "logs");
    if (options.prepare_home && !options.prepare_home(home.path())) {
        state.SkipWithError("the session's home was not prepared");
        return std::nullopt;
    }
    tarvex_bench::StreamServer server(stream, std::move(options.pacing));
    (void)tarvex_testing::reset_peak_resident_bytes();

    auto [output_tx, output_rx] =
        channel::make_bounded<runtime::SessionOutput>(tarvex_ui::sessions::kSessionOutputCapacity);
    auto [runtime_tx, runtime_rx] = channel::make_unbounded<runtime::RuntimeAction>();
    GuiStandIn gui(std::move(output_rx), options.ready_row);
    auto thread = runtime::spawn_session_runtime_thread(
        tarvex_bench::bench_session_start(std::move(output_tx), std::move(runtime_rx), runtime_tx,
                                          home.path(), std::move(options.build_scripts)));
    for (std::size_t n = 0; n < triggers; ++n)
        (void)runtime_tx.send(tarvex_bench::game_trigger_action(n));
    // A package loads in the background: lines that came before its trigger would not fire it.
    if (!options.ready_row.empty() && !gui.wait_for_watched_row(kScriptsDeadline)) {
        (void)runtime_tx.send(runtime::action::Close{});
        thread.thread.join();
        state.SkipWithError("the scripts did not get ready in time");
        return std::nullopt;
    }
    (void)runtime_tx.send(runtime::action::Connect{
        .host = SharedText("127.0.0.1"), .masks = {}, .on_connect = {}, .port = server.port()});

    const bool ended = gui.wait_for_end(kStreamDeadline);
    const bool all_fired = ended && server.heard_within(firings, kFiringsDeadline);
    const std::size_t heard = server.lines_received();
    (void)runtime_tx.send(runtime::action::Close{});
    thread.thread.join();
    if (!ended) {
        state.SkipWithError("the stream's last line did not reach the GUI in time");
        return std::nullopt;
    }
    if (!all_fired || heard != firings) {

        state.SkipWithError(("the server heard " + std::to_string(heard) + " commands, not " +
                             std::to_string(firings))
                                .c_str());
        return std::nullopt;
    }
    return RunFigures{.seconds = gui.seconds(),
                      .allocations = gui.allocations(),
                      .peak_resident_bytes = tarvex_testing::peak_resident_bytes(),
                      .rows = gui.rows()};
}

// 200,000 game lines from a loopback server through a real connection, the runtime thread as
// the GUI starts it, its triggers (`state.range(0)` of them; one line in a hundred fires one,
// whose template sends a command the server counts) and its session log, until the last line
// reaches the GUI's end of the output channel. Timed from `Connected` to that moment.
void bm_session_throughput(benchmark::State& state) {
    const auto triggers = static_cast<std::size_t>(state.range(0));
    tarvex_bench::GameLinesOptions options{.lines = kLines, .firing_every = kFiringEvery};
    if (triggers > 0) {
        options.firing_text = [triggers](std::size_t n) {
            return tarvex_bench::game_firing_line(n * kTriggerStride % triggers);
        };
    }
    tarvex_bench::GameLines lines = tarvex_bench::game_lines(options);
    const auto stream = std::make_shared<const std::string>(std::move(lines.bytes));

    RunFigures total;
    std::uint64_t peak = 0;
    for (auto _ : state) {
        const std::optional<RunFigures> run =
            run_session(stream, triggers, lines.firing_lines, state);
        if (!run) break;
        state.SetIterationTime(run->seconds);
        total.seconds += run->seconds;
        total.allocations += run->allocations;
        peak = std::max(peak, run->peak_resident_bytes);
    }
    const double received = static_cast<double>(kLines) * static_cast<double>(state.iterations());
    if (total.seconds <= 0) return;
    state.counters["lines_per_second"] = received / total.seconds;
    state.counters["allocations_per_line"] = static_cast<double>(total.allocations) / received;
    // The prompts are received lines too, each with its own record and spans.
    const double with_prompts =
        static_cast<double>(kLines + lines.prompts) * static_cast<double>(state.iterations());
    state.counters["allocations_per_received_line"] =
        static_cast<double>(total.allocations) / with_prompts;
    state.counters["peak_resident_bytes"] = static_cast<double>(peak);
    state.counters["stream_bytes"] = static_cast<double>(stream->size());
}
BENCHMARK(bm_session_throughput)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same stream as a real link delivers it: 64 KiB pieces ending anywhere in a line, with gaps of
// 1, 2, 10, 30 and 100 ms between them, triggers (`state.range(0)`) sending commands meanwhile.
// Every firing line must fire, and the main pane must show as many rows as for the stream at full
// speed, which no piece boundary cuts: a line cut in two would show as one row more. Timed like
// `bm_session_throughput`, so most of the time is the gaps'.
void bm_session_throughput_gaps(benchmark::State& state) {
    const auto triggers = static_cast<std::size_t>(state.range(0));
    tarvex_bench::GameLinesOptions options{.lines = kLines, .firing_every = kFiringEvery};
    options.firing_text = [triggers](std::size_t n) {
        return tarvex_bench::game_firing_line(n * kTriggerStride % triggers);
    };
    tarvex_bench::GameLines lines = tarvex_bench::game_lines(options);
    const auto stream = std::make_shared<const std::string>(std::move(lines.bytes));
    const std::optional<RunFigures> whole =
        run_session(stream, triggers, lines.firing_lines, state);
    if (!whole) return;
    const tarvex_bench::StreamPacing pacing{
        .piece_bytes = 64 * 1024,
        .gaps = {std::chrono::milliseconds(1), std::chrono::milliseconds(2),
                 std::chrono::milliseconds(10), std::chrono::milliseconds(30),
                 std::chrono::milliseconds(100)}};
    double seconds = 0;
    for (auto _ : state) {
        const std::optional<RunFigures> run =
            run_session(stream, triggers, lines.firing_lines, state, {.pacing = pacing});
        if (!run) break;
        if (run->rows != whole->rows) {
            state.SkipWithError(("the main pane showed " + std::to_string(run->rows) +
                                 " rows, not " + std::to_string(whole->rows) + ": lines were cut")
                                    .c_str());
            break;
        }
        state.SetIterationTime(run->seconds);
        seconds += run->seconds;
    }
    if (seconds <= 0) return;
    state.counters["rows"] = static_cast<double>(whole->rows);
    state.counters["lines_per_second"] =
        static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(bm_session_throughput_gaps)
    ->Arg(100)
    ->Arg(10'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A sandboxed package served from memory whose trigger calls back into its isolate on every
// firing line and sends one command from there, so the server hears each firing twice. It says
// when its trigger is in place, which is when the stream may start.
constexpr std::string_view kWatchedReady = "watched trigger in place";
constexpr std::string_view kWatchedPackage =
    "import { createTrigger, echo, send } from 'tarvex:core';\n"
    "let fired = 0;\n"
    "createTrigger(String.raw`(?:breathes fire at you!|tells you 'code \\d+ |buys a sword for "
    "\\d+ gold\\.)`, () => { fired += 1; send('counted ' + fired); });\n"
    "echo('watched trigger in place');\n";

bool lock_watched_package(const std::filesystem::path& home) {
    tarvex_records::script_packages::PackagePermissions consent;
    consent.tarvex.triggers = true;
    consent.tarvex.send = true;
    consent.tarvex.echo = true;
    return static_cast<bool>(tarvex_records::script_packages::package_lock_save(
        home, "ice",
        {{.specifier = "tarvex://bench/watched", .consented_permissions = std::move(consent)}}));
}

// As above at K = 1,000, with a sandboxed package's trigger also firing on the firing lines (one
// in a hundred): its callbacks run in a watched isolate, under the time limit.
void bm_session_throughput_watched(benchmark::State& state) {
    constexpr std::size_t kTriggers = 1'000;
    tarvex_bench::GameLinesOptions options{.lines = kLines, .firing_every = kFiringEvery};
    options.firing_text = [](std::size_t n) {
        return tarvex_bench::game_firing_line(n * kTriggerStride % kTriggers);
    };
    tarvex_bench::GameLines lines = tarvex_bench::game_lines(options);
    const auto stream = std::make_shared<const std::string>(std::move(lines.bytes));
    double seconds = 0;
    for (auto _ : state) {
        const std::optional<RunFigures> run =
            run_session(stream, kTriggers, 2 * lines.firing_lines, state,
                        {.build_scripts = tarvex_bench::one_package_engine(
                             "watched", std::string(kWatchedPackage)),
                         .prepare_home = lock_watched_package,
                         .ready_row = std::string(kWatchedReady)});
        if (!run) break;
        state.SetIterationTime(run->seconds);
        seconds += run->seconds;
    }
    if (seconds <= 0) return;
    state.counters["lines_per_second"] =
        static_cast<double>(kLines) * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(bm_session_throughput_watched)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
