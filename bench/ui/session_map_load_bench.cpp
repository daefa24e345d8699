#include "mapper/mapper.hpp"
#include "model/mapper_snapshot.hpp"
#include "model/route_cell.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_records.hpp"
#include "storage/local_store.hpp"
#include "support/gui_session.hpp"
#include "support/seeded_store.hpp"
#include "testing/file_opens.hpp"
#include "testing/process_memory.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace maps = tarvex_maps;
namespace sessions = tarvex_ui::sessions;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tarvex_testing::services::MapShape;

constexpr double kMegabyte = 1024.0 * 1024.0;
// A big map's load takes tens of seconds before it is mended.
constexpr auto kLoadWait = 300s;
constexpr auto kSettleWait = 60s;
// Opens that come later than this after the load's sync tick are not the start's.
constexpr auto kQuietAfterTick = 500ms;
constexpr auto kRouteIndexWait = 60s;

// The one module a player's scripts start with.
constexpr std::string_view kModule = R"(const greeting: string = "maps";
export function hello(name: string): string {
    return `${greeting} for ${name}`;
}
)";

// The server "ice" with the seeded map in its local store and one module, below `home`.
std::size_t write_player_home(const std::filesystem::path& home, const MapShape& shape) {
    tarvex_bench::write_gui_server(home, 9);
    std::filesystem::create_directories(home / "ice" / "modules");
    std::ofstream(home / "ice" / "modules" / "main.ts") << kModule;
    return tarvex_bench::fill_seeded_store(maps::storage::local_store_dir(home / "ice"), shape);
}

// The figure the load line gives: "Loaded N map areas ... in Nms."
std::optional<double> load_line_ms(const sessions::SessionRecord& record) {
    for (const auto& row : record.data.main_buffer->rows) {
        const std::string_view text = row.line->text;
        if (!text.starts_with("Loaded ") || !text.ends_with("ms.")) continue;
        const std::size_t in = text.rfind(" in ");
        if (in == std::string_view::npos) continue;
        return std::stod(std::string(text.substr(in + 4, text.size() - in - 7)));
    }
    return std::nullopt;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A session opened as the main window opens one, offline, on a local store of `shape`: its
// runtime thread, its script engine with one TypeScript module, its mapper and the mapper's
// start-up load. Timed from the open to "mapper ready" (the load line shown and the runtime
// ready). Then, once the sync tick the load asks for has run: the area file opens of the
// whole start, the whole snapshot builds, the peak and steady memory, and when the route
// index was there.
void bm_session_map_load(benchmark::State& bench, MapShape shape) {
    tarvex_testing::TempDir home;
    const std::size_t files = write_player_home(home.path(), shape);
    const std::filesystem::path areas =
        maps::storage::local_areas_dir(maps::storage::local_store_dir(home.path() / "ice"));
    sessions::SessionRecords store;
    sessions::SessionId next_id = 1;
    double ready_ms = 0;
    double load_ms = 0;
    double opens = 0;
    double builds = 0;
    double peak_mb = 0;
    double steady_mb = 0;
    double routes_ms = -1;
    for (auto _ : bench) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        tarvex_testing::FileOpenCounter counter(areas, ".json");
        const std::uint64_t resident_before = tarvex_testing::resident_bytes();
        tarvex_testing::reset_peak_resident_bytes();
        const std::uint64_t builds_before = maps::model::snapshot_builds();

        const auto opened_at = Clock::now();
        const sessions::OpenedSession opened = sessions::open_session(
            {.sessions = store,
             .next_session_id = next_id,
             .settings = nullptr,
             .credentials = nullptr},
            sessions::prepare_session(home.path(), "ice", "Ayla", sessions::SessionStart::Offline));
        tarvex_bench::GuiSession session(store, opened.id);
        std::optional<double> line_ms;
        const bool ready =
            session.start_stream() && session.run_until(
                                          [&] {
                                              line_ms = load_line_ms(session.record());
                                              return line_ms && session.is_loaded_and_ready();
                                          },
                                          kLoadWait);
        const auto ready_at = Clock::now();
        bench.SetIterationTime(std::chrono::duration<double>(ready_at - opened_at).count());
        ready_ms = ms_between(opened_at, ready_at);
        if (!ready) {
            bench.SkipWithError("the session did not report its maps loaded");
            (void)session.close();
            break;
        }
        const auto mapper = sessions::session_mapper(session.record());
        // The tick the load's end wakes, and whatever it reads.
        (void)session.run_until(
            [&] {
                const auto status = mapper->sync_status();
                return status->state != maps::mapper::SyncState::Syncing && status->last_success &&
                       *status->last_success > ready_at;
            },
            kSettleWait);
        std::uint64_t seen = counter.opens();
        for (;;) {
            (void)session.run_until([] { return false; }, kQuietAfterTick);
            const std::uint64_t now = counter.opens();
            if (now == seen) break;
            seen = now;
        }
        const bool routed = session.run_until(
            [&] {
                const auto snapshot = mapper->snapshot();
                return snapshot->routes && snapshot->routes->ready();
            },
            kRouteIndexWait);
        routes_ms = routed ? ms_between(opened_at, Clock::now()) : -1;
        load_ms = line_ms.value_or(0);
        opens = static_cast<double>(seen);
        if (!counter.counting()) bench.SkipWithError("the file opens could not be counted");
        builds = static_cast<double>(maps::model::snapshot_builds() - builds_before);
        peak_mb = static_cast<double>(tarvex_testing::peak_resident_bytes() - resident_before) /
                  kMegabyte;
        steady_mb =
            static_cast<double>(tarvex_testing::resident_bytes() - resident_before) / kMegabyte;
        if (!session.close()) {
            bench.SkipWithError("the session did not close");
            break;
        }
    }
    bench.counters["ready_ms"] = ready_ms;
    bench.counters["load_line_ms"] = load_ms;
    bench.counters["file_opens"] = opens;
    bench.counters["area_files"] = static_cast<double>(files);
    bench.counters["snapshot_builds"] = builds;
    bench.counters["peak_mb"] = peak_mb;
    bench.counters["steady_mb"] = steady_mb;
    bench.counters["routes_ready_ms"] = routes_ms;
}
// The manual time is `ready_ms`, open to "mapper ready"; the counters are the last run's.
BENCHMARK_CAPTURE(bm_session_map_load, published, tarvex_testing::services::published_game_shape())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(bm_session_map_load, user_2_3m, tarvex_testing::services::user_map_shape())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
