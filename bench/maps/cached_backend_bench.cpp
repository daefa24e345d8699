/*
 * Times CachedBackend in front of a map service on loopback: reading a 10,000-room area from
 * memory, from file or from the service, writing such an area to file, applying a listing that
 * drops areas, and editing through a composite backend. CacheBench owns the server, the service
 * and the cache folder. The tiers it hands out share that folder but are separate objects, so a
 * new tier can find files left by an earlier one without having its memory. Coroutines are driven
 * to their end by await_task on the calling thread, so one operation finishes before the next
 * begins.
 */
#include "storage/cached/cached_backend.hpp"

#include "map/client/cloud_backend.hpp"
#include "map/map_json.hpp"
#include "map/sync_row.hpp"
#include "map_generator/seeded_maps.hpp"
#include "map_service/map_service.hpp"
#include "storage/blocking_job.hpp"
#include "storage/composite_backend.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace map = tarvex_cloud::map;
namespace cached = tarvex_maps::storage::cached;
using tarvex_testing::services::MapService;

// Given both to the service and to the client's credential, so the two agree.
constexpr std::string_view kCacheBenchToken = "bench-token";
constexpr std::size_t kBigAreaRooms = 10'000;

// Runs one coroutine to its end on an io_context of its own and returns its result. run() comes
// back once no work is left, and get() then hands over the value or rethrows what the coroutine
// threw.
template <typename T> T await_task(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return future.get();
}

// The fixed seed 7 gives the same area on each run, which keeps figures comparable. One area whose
// smallest and largest size both equal the total means that all 10,000 rooms land in the one taken
// by front().
map::AreaWithDetails cache_bench_area() {
    const tarvex_testing::services::MapShape shape{.rooms = kBigAreaRooms,
                                                   .areas = 1,
                                                   .min_area_rooms = kBigAreaRooms,
                                                   .max_area_rooms = kBigAreaRooms,
                                                   .description_words = 30,
                                                   .tagged_every = 20};
    map::AreaWithDetails area = tarvex_testing::services::seeded_map(shape, 7).front();
    area.area.rev = 3;
    area.area.access = map::AreaAccess{.is_owner = true, .can_edit = true};
    return area;
}

// The map service on loopback and a cache folder, with tiers made on demand.
struct CacheBench {
    // Member order matters: the service is built on the server, so the server must come first, and
    // since members are destroyed in reverse order, the service goes before the server and the
    // folder goes last.
    tarvex_testing::TempDir home;
    tarvex_testing::HttpServer server;
    MapService service{server, std::string(kCacheBenchToken)};
    tarvex_cloud::cloud_api::CredentialSlot slot{
        tarvex_cloud::cloud_api::CloudCredential{.token = std::string(kCacheBenchToken)}};

    // Each call makes a separate tier with its own client over the same "maps" folder. To measure
    // a read that memory cannot answer, ask for a new tier.
    std::shared_ptr<cached::CachedBackend> tier() {
        return std::make_shared<cached::CachedBackend>(
            map::client::CloudBackend::create({.api_base_url = server.url(""), .credential = slot}),
            home.path() / "maps");
    }
};

// Memory reads through the tier that has already read the area, File through a new tier that has
// fetched the listing, Fetch through a new tier that has only asked for the user.
enum class ReadSource { Memory, File, Fetch };

// The shared read the mapper's loads and the sync engine use; `owned` the copying one.
enum class ReadForm { Shared, Owned };

// Measures one read per iteration through a tier prepared for `source`, and adds a 99th percentile
// to the library's mean.
void cached_get_area(benchmark::State& state, ReadSource source, ReadForm form) {
    CacheBench bench;
    const map::AreaWithDetails area = cache_bench_area();
    bench.service.put(area);
    // The untimed listing and read through `warm` must come before the loop: the memory case reads
    // from this very tier, and the file case relies on what it has left in the cache folder.
    auto warm = bench.tier();
    (void)await_task(warm->list_areas());
    (void)await_task(warm->get_area(area.area.id));
    // The size of the area as compact JSON is used for all three sources, so their throughput
    // figures can be compared; it is not a count of bytes read from disk or network.
    const auto bytes =
        static_cast<std::int64_t>(map::map_to_text(area, map::MapTextForm::Compact).size());
    std::vector<double> reads_ms;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<cached::CachedBackend> tier = warm;
        if (source != ReadSource::Memory) {
            tier = bench.tier();
            if (source == ReadSource::File) (void)await_task(tier->list_areas());
            if (source == ReadSource::Fetch) (void)await_task(tier->me());
        }
        state.ResumeTiming();
        // A clock of its own, because the library gives only the total over the loop and a
        // percentile needs the single times.
        const auto start = std::chrono::steady_clock::now();
        // `read` lives only inside its branch, so it is destroyed before the clock is read again.
        // With the owned form, freeing the copied area is thus part of the time.
        if (form == ReadForm::Shared) {
            auto read = await_task(tier->get_shared_area(area.area.id));
            benchmark::DoNotOptimize(read);
        } else {
            auto read = await_task(tier->get_area(area.area.id));
            benchmark::DoNotOptimize(read);
        }
        reads_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // A new tier's last copy goes with it, outside the time of the read.
        state.PauseTiming();
        // In the memory case `warm` still holds the tier, so this drops a reference and the cached
        // area stays for the next iteration.
        tier.reset();
        state.ResumeTiming();
    }
    std::ranges::sort(reads_ms);
    // Without this guard, size() - 1 would wrap around on an empty list.
    if (!reads_ms.empty()) {
        // The index is a rounded-down 99 percent of the count in the sorted list: 200 reads give
        // index 198, and 5 reads give index 4, the slowest.
        state.counters["p99_ms"] =
            reads_ms[std::min(reads_ms.size() - 1, reads_ms.size() * 99 / 100)];
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
// Real time: the reads' work runs on the blocking pool, not the timing thread.
BENCHMARK_CAPTURE(cached_get_area, memory, ReadSource::Memory, ReadForm::Shared)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Differs from the memory case only in the form of the read, so the gap between the two is the
// price of the copy.
BENCHMARK_CAPTURE(cached_get_area, memory_owned, ReadSource::Memory, ReadForm::Owned)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cached_get_area, file, ReadSource::File, ReadForm::Shared)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cached_get_area, fetch, ReadSource::Fetch, ReadForm::Shared)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A fetched 10k-room area encoded and written atomically on the blocking pool.
void area_cache_write(benchmark::State& state) {
    tarvex_testing::TempDir home;
    const map::AreaWithDetails area = cache_bench_area();
    const fs::path folder = home.path() / "user";
    const fs::path file = folder / "area.json";
    for (auto _ : state) {
        // The lambda refers to locals by reference, which holds because await_task does not return
        // before the write has finished. Each iteration writes to the same path, so from the
        // second on it replaces an existing file.
        auto written = await_task(tarvex_maps::storage::run_blocking(
            [&] { return cached::write_cache_file(folder, file, area); }));
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(area_cache_write)->Unit(benchmark::kMillisecond);

// The smallest area the listing needs: a random id, so areas stay distinct, and a single room
// numbered 1.
map::AreaWithDetails listed_area(int n) {
    map::AreaWithDetails area;
    area.area.id = tarvex_platform::uuid::random_uuid_v4();
    area.area.name = "Area " + std::to_string(n);
    area.area.rev = 1;
    area.area.access = map::AreaAccess{.is_owner = true};
    area.rooms.emplace_back().room_number = 1;
    return area;
}

// 2,000 indexed areas, then a sync listing that drops 500 of them with their files.
void cache_listing(benchmark::State& state) {
    constexpr int kAreas = 2'000;
    constexpr int kDropped = 500;
    CacheBench bench;
    std::vector<map::SyncRow> rows;
    for (int n = 0; n < kAreas; ++n) {
        map::AreaWithDetails area = listed_area(n);
        // The row is taken before the area is moved into the service.
        rows.push_back(map::sync_row_of(area.area));
        bench.service.put(std::move(area));
    }
    // The rows from index 500 on, 1,500 of them. The first 500 are absent from this listing, which
    // is what makes the tier drop them.
    const std::vector<map::SyncRow> kept(rows.begin() + kDropped, rows.end());
    for (auto _ : state) {
        state.PauseTiming();
        // A new tier each time, because the last one has already dropped its 500 areas. The
        // service still holds all 2,000, so list_areas() indexes the full set again.
        auto tier = bench.tier();
        (void)await_task(tier->list_areas());
        const fs::path user = bench.home.path() / "maps" / std::string(MapService::kDefaultUser);
        // Puts back the files that the previous iteration's listing removed. Each name is built
        // from the area's id and version so that it is the one the tier looks for; the content is
        // a default area.
        for (int n = 0; n < kDropped; ++n) {
            const auto name = cached::cache_file_name(rows[n].area_id, cached::version_of(rows[n]));
            (void)cached::write_cache_file(user, user / *name, {});
        }
        state.ResumeTiming();
        await_task(tier->apply_sync_listing(kept));
    }
}
BENCHMARK(cache_listing)->Unit(benchmark::kMillisecond);

// 100 room edits through the composite, each followed by a read of the area: the requests an
// edit costs once its area must be fetched again.
void edit_burst(benchmark::State& state) {
    constexpr int kEdits = 100;
    CacheBench bench;
    map::AreaWithDetails area = listed_area(0);
    // Adds rooms 2 to 50 to the room 1 that listed_area made.
    for (int n = 2; n <= 50; ++n)
        area.rooms.emplace_back().room_number = n;
    bench.service.put(area);
    auto composite = std::make_shared<tarvex_maps::storage::CompositeBackend>(
        std::make_shared<tarvex_maps::storage::EphemeralBackend>(),
        std::make_shared<tarvex_maps::storage::LocalBackend>(bench.home.path() / "local"),
        bench.tier());
    (void)await_task(composite->list_areas());
    std::int64_t requests = 0;
    for (auto _ : state) {
        // Taken per iteration, so the set-up's own requests do not count.
        const std::size_t before = bench.server.requests().size();
        // Room numbers cycle through 1 to 50: edit 0 goes to room 1, edit 49 to room 50 and edit
        // 50 to room 1 again, so 100 edits touch each room twice.
        for (int n = 0; n < kEdits; ++n) {
            (void)await_task(composite->upsert_room({area.area.id, 1 + n % 50},
                                                    {.title = "Room " + std::to_string(n)}));
            benchmark::DoNotOptimize(await_task(composite->get_area(area.area.id)));
        }
        requests += static_cast<std::int64_t>(bench.server.requests().size() - before);
    }
    // An average over all iterations: 200 requests for the 100 edits of one iteration would give
    // 2, one for the edit and one for the read.
    state.counters["requests_per_edit"] =
        static_cast<double>(requests) / static_cast<double>(state.iterations() * kEdits);
}
BENCHMARK(edit_burst)->Unit(benchmark::kMillisecond);

} // namespace
