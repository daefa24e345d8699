/*
 * Measures map storage in two places: a local store in a temporary directory, and the cloud client
 * against an in-process server with canned answers. The local benchmarks fill the store through
 * the backend's own import, then time loading, scanning or editing it. The cloud ones time single
 * requests, including the reading of the answer. Setup stays outside the timed loops, and a failed
 * import, edit or request aborts the run.
 */
#include "backends/cloud_backend.hpp"
#include "backends/local_backend.hpp"
#include "map/map_json.hpp"
#include "support/generated_area.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using namespace tarvex_cloud;
namespace fs = std::filesystem;

// Blocks until the task is done. Each call has a context of its own, so no restart is needed
// between calls.
template <typename T> T await_now(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return future.get();
}

// A store shaped like a published map: `areas` areas holding `rooms` rooms in all.
void fill_store(const fs::path& store, int areas, int rooms) {
    backends::LocalBackend tier(store);
    for (int i = 0; i < areas; ++i) {
        // The first areas take one room more until the remainder is used up. For 22,854 rooms in
        // 379 areas, 114 areas get 61 rooms and the other 265 get 60.
        map::AreaWithDetails area =
            tarvex_bench::generated_area(rooms / areas + (i < rooms % areas));
        // An area's file is found by its id, so every generated area needs an id of its own to get
        // a separate file.
        area.area.id = tarvex_platform::uuid::random_uuid_v4();
        area.area.name = "Area " + std::to_string(i);
        if (!await_now(tier.import_area(std::move(area)))) std::abort();
    }
}

// Start-up of a session over a warm local store: the scan, then every area read whole.
void bm_local_store_load(benchmark::State& bench) {
    const int areas = static_cast<int>(bench.range(0));
    const int rooms = static_cast<int>(bench.range(1));
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    fill_store(store, areas, rooms);
    std::int64_t loaded_rooms = 0;
    for (auto _ : bench) {
        // A new backend in every round makes the scan part of each measurement, as at a real
        // start.
        backends::LocalBackend tier(store);
        auto listed = await_now(tier.list_areas());
        for (const map::Area& area : listed.value()) {
            auto document = await_now(tier.get_area(area.id));
            loaded_rooms += static_cast<std::int64_t>(document.value().rooms.size());
        }
    }
    // The room count adds up over all rounds, and kIsRate divides it by the elapsed time.
    bench.counters["rooms/s"] =
        benchmark::Counter(static_cast<double>(loaded_rooms), benchmark::Counter::kIsRate);
}
// The file work runs on the blocking pool: real time is what a session waits.
BENCHMARK(bm_local_store_load)->Args({379, 22'854})->UseRealTime()->Unit(benchmark::kMillisecond);

// The scan alone over large area files, whose content it skips.
void bm_local_store_scan_large_files(benchmark::State& bench) {
    const int files = static_cast<int>(bench.range(0));
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    // A generated room takes about 2.9 KB in the pretty file form.
    constexpr int kRoomsPerMegabyte = 350;
    // 350 rooms of about 2.9 KB make a file of roughly 1 MB. The total is a multiple of the file
    // count, so all files get the same number of rooms.
    fill_store(store, files, files * kRoomsPerMegabyte);
    std::int64_t bytes = 0;
    // Summed after the store is filled, over the area files alone.
    for (const auto& entry : fs::directory_iterator(store / "areas"))
        bytes += static_cast<std::int64_t>(entry.file_size());
    for (auto _ : bench) {
        benchmark::DoNotOptimize(backends::local_store_scan(store / "areas", store / "atlases"));
    }
    // The rate is based on full file sizes, so it tells how much stored data a scan covers per
    // second, not how much it reads.
    bench.SetBytesProcessed(bench.iterations() * bytes);
}
BENCHMARK(bm_local_store_scan_large_files)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// One room edit of a 10,000-room local area: a whole read-modify-write of its file.
void bm_local_sync_write(benchmark::State& bench) {
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    backends::LocalBackend tier(store);
    map::AreaWithDetails area = tarvex_bench::generated_area(static_cast<int>(bench.range(0)));
    area.area.id = tarvex_platform::uuid::random_uuid_v4();
    // Copied before the area is moved into the import, because the edits and the size check still
    // need it.
    const map::AreaId id = area.area.id;
    if (!await_now(tier.import_area(std::move(area)))) std::abort();
    std::int32_t room = 0;
    for (auto _ : bench) {
        // The room number runs from 0 to 9,999 and then starts again. The bound is fixed here and
        // does not follow the benchmark's argument, so the two have to be changed together.
        auto stored = await_now(tier.upsert_room({id, room++ % 10'000}, {.title = "Edited"}));
        if (!stored) std::abort();
    }
    // Since an edit rewrites the whole file, the file's size after the last round stands for the
    // bytes written per edit.
    const auto file_bytes =
        static_cast<double>(fs::file_size(backends::local_area_file(store, id)));
    bench.counters["bytes/edit"] = file_bytes;
}
BENCHMARK(bm_local_sync_write)->Arg(10'000)->UseRealTime()->Unit(benchmark::kMillisecond);

std::shared_ptr<backends::CloudBackend> client_of(const tarvex_testing::HttpServer& server) {
    backends::CredentialSlot slot(backends::CloudCredential{"token"});
    return backends::CloudBackend::create({.api_base_url = server.url(""), .credential = slot})
        .value();
}

// Room puts one after another over one kept-alive connection to the loopback server.
void bm_cloud_requests_room_put(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    // The answer is the same whatever was sent: it says x is 0.0 although the request sets 1.5.
    // The loop therefore checks only that the call succeeds, not that the edit is reflected.
    const std::string answer =
        R"({"data":{"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","room_number":1,)"
        R"("title":"Hall","description":"","level":0,"x":0.0,"y":0.0,"color":"",)"
        R"("created_at":"2026-01-02T03:04:05Z"}})";
    server.fallback("/areas/", [&](const tarvex_testing::RecordedRequest&) {
        return tarvex_testing::json_reply(200, answer);
    });
    const auto client = client_of(server);
    const map::AreaId area =
        tarvex_platform::uuid::parse_uuid("67e55044-10b1-426f-9247-bb680e5fe0c8").value();
    // One context serves all rounds because an open socket stays tied to the context it was
    // created on; await_now would bring a new one for each request.
    boost::asio::io_context io;
    for (auto _ : bench) {
        auto future =
            boost::asio::co_spawn(io, client->upsert_room({area, 1}, {.title = "Hall", .x = 1.5F}),
                                  boost::asio::use_future);
        // Clears the stopped state left by the previous round, without which run() would do
        // nothing.
        io.restart();
        io.run();
        if (!future.get()) std::abort();
    }
}
BENCHMARK(bm_cloud_requests_room_put)
    ->Iterations(1'000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One 10,000-room area fetched and read.
void bm_cloud_requests_get_area(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    map::AreaWithDetails area = tarvex_bench::generated_area(static_cast<int>(bench.range(0)));
    area.area.created_at = {};
    // Wraps the area in the data object that cloud answers use. The text is built once, so writing
    // it is not timed.
    const std::string answer =
        "{\"data\":" + map::map_to_text(area, map::MapTextForm::Compact) + "}";
    server.fallback("/areas/", [&](const tarvex_testing::RecordedRequest&) {
        return tarvex_testing::json_reply(200, answer);
    });
    const auto client = client_of(server);
    for (auto _ : bench) {
        if (!await_now(client->get_area(area.area.id))) std::abort();
    }
    // Counts the whole answer, wrapper included.
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(bm_cloud_requests_get_area)->Arg(10'000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
