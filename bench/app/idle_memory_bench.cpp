// The program's resident memory once it has started and one session is connected to the
// scripted game server, with no map; and the same session's start-up load of a big local map.
// The real program, started on a fresh home folder on a private X server and clicked through its
// connect dialog as a player would. The figures are read from the program's /proc entry and its
// session log, so they hold the program's own work and nothing of this one.
#include "app/measured_stage.hpp"
#include "map_generator/seeded_maps.hpp"
#include "program_stage/program_stage.hpp"
#include "storage/local_store.hpp"
#include "support/seeded_store.hpp"
#include "testing/process_memory.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Start-up work that settles after the session is up (the first paints, the scripts' first
// event-loop turns) is let finish before the figure is read.
constexpr auto kSettle = 3s;

using tarvex_bench::megabytes;
using Stage = tarvex_bench::MeasuredStage;

void bm_idle_memory(benchmark::State& state) {
    Stage stage;
    if (!stage.ready(state)) return;
    stage.mud().send("23H 100M 83V > ");
    tarvex_testing::ProcessMemory memory;
    for (auto _ : state) {
        auto program = stage.open_session_for(
            state, [&] { return stage.mud().has_client() && stage.mud().script_done(); });
        if (!program) return;
        stage.wait(kSettle, [] { return false; });
        memory = tarvex_testing::process_memory(program->pid());
        program->stop();
    }
    state.counters["rss_mb"] = megabytes(memory.resident);
    state.counters["anon_mb"] = megabytes(memory.anonymous);
    state.counters["file_mb"] = megabytes(memory.file);
    state.counters["threads"] = static_cast<double>(memory.threads);
}
BENCHMARK(bm_idle_memory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figure of the load line a session's log holds: "Loaded N map areas ... in Nms.".
std::optional<double> logged_load_ms(const fs::path& logs) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs, error)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            const std::size_t in = line.rfind(" in ");
            if (line.find("Loaded ") == std::string::npos || in == std::string::npos ||
                !line.ends_with("ms.")) {
                continue;
            }
            return std::stod(line.substr(in + 4, line.size() - in - 7));
        }
    }
    return std::nullopt;
}

// The real program's session loading the local map of `shape` at its start, as a player's
// session does: the load line's figure, the wait from the session log's opening at the session's
// start to that line in it (which it reaches within a second), and the program's peak memory.
void bm_program_map_load(benchmark::State& state, tarvex_testing::services::MapShape shape) {
    constexpr auto kLoadDeadline = 600s;
    Stage stage;
    if (!stage.ready(state)) return;
    const std::size_t files = tarvex_bench::fill_seeded_store(
        tarvex_maps::storage::local_store_dir(stage.home() / "ice"), shape);
    // The session log opens as the session starts, before its maps load.
    const fs::path logs = stage.home() / "ice" / "logs";
    std::optional<double> load_ms;
    double wait_ms = 0;
    tarvex_testing::ProcessMemory memory;
    for (auto _ : state) {
        auto program = stage.open_session_for(state, [&] { return fs::exists(logs); });
        if (!program) return;
        const auto opened_at = std::chrono::steady_clock::now();
        stage.wait(kLoadDeadline, [&] {
            load_ms = logged_load_ms(logs);
            return load_ms.has_value() || !program->is_running();
        });
        wait_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened_at)
                .count();
        memory = tarvex_testing::process_memory(program->pid());
        program->stop();
        if (!load_ms) {
            state.SkipWithError("no load line reached the session log");
            return;
        }
    }
    state.counters["load_line_ms"] = *load_ms;
    state.counters["logged_after_ms"] = wait_ms;
    state.counters["area_files"] = static_cast<double>(files);
    state.counters["peak_mb"] = megabytes(memory.peak);
    state.counters["rss_mb"] = megabytes(memory.resident);
}
BENCHMARK_CAPTURE(bm_program_map_load, published, tarvex_testing::services::published_game_shape())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(bm_program_map_load, user_2_3m, tarvex_testing::services::user_map_shape())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
