/*
 * Times the map storage backends on generated maps: loading, scanning and editing a local store,
 * copying a session map while threads write to it, and talking to a loopback server through the
 * cloud client. The stores are filled before the timed loops, and a failed set-up step or edit
 * aborts the program, so no figure comes from a partly done run. Single operations go through
 * await_now, which blocks until they are done, while the mapper benchmarks run an io_context of
 * their own and report times they took themselves. Counters turn totals into rates or averages.
 */
#include "files/read_file.hpp"
#include "map/client/cloud_backend.hpp"
#include "map/map_json.hpp"
#include "map_generator/seeded_maps.hpp"
#include "mapper/mapper.hpp"
#include "storage/ephemeral_backend.hpp"
#include "storage/local_backend.hpp"
#include "support/generated_area.hpp"
#include "support/seeded_store.hpp"
#include "testing/http_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace tarvex_cloud;
namespace maps = tarvex_maps;
namespace fs = std::filesystem;

// Runs one coroutine on a private io_context and returns its result, or rethrows what it threw. As
// nothing is shared between calls, the writer threads of bm_session_tier can each use it at the
// same time.
template <typename T> T await_now(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return future.get();
}

// A store shaped like a published map: `areas` areas holding `rooms` rooms in all.
void fill_store(const fs::path& store, int areas, int rooms) {
    maps::storage::LocalBackend tier(store);
    // The remainder of the division goes to the first areas, one room each: 10 rooms over 3 areas
    // make 4, 3 and 3.
    for (int i = 0; i < areas; ++i) {
        map::AreaWithDetails area =
            tarvex_bench::generated_area(rooms / areas + (i < rooms % areas));
        // A new id for each area, so that each one gets a file of its own.
        area.area.id = tarvex_platform::uuid::random_uuid_v4();
        area.area.name = "Area " + std::to_string(i);
        if (!await_now(tier.import_area(std::move(area)))) std::abort();
    }
}

enum class Shape { Published, User };

// How the areas are read after the scan: one after the other, as the mapper's start-up load
// does, or all asked for at once, so that the pool's workers read several together.
enum class Fetch { InTurn, Together };

// Every listed area read whole; the number of rooms read.
std::int64_t read_every_area(maps::storage::LocalBackend& tier,
                             const std::vector<map::Area>& listed, Fetch fetch) {
    std::int64_t rooms = 0;
    // Each read is waited for before the next is asked for, so only one is under way at a time.
    // value() throws if a read failed.
    if (fetch == Fetch::InTurn) {
        for (const map::Area& area : listed)
            rooms +=
                static_cast<std::int64_t>(await_now(tier.get_area(area.id)).value().rooms.size());
        return rooms;
    }
    // One context for all the reads, which are started before any of them is waited for. The
    // completion handlers run on the thread that calls run(), one after another, so adding to
    // `rooms` needs no lock.
    boost::asio::io_context io;
    for (const map::Area& area : listed) {
        boost::asio::co_spawn(io, tier.get_area(area.id), [&rooms](std::exception_ptr, auto read) {
            rooms += static_cast<std::int64_t>(read.value().rooms.size());
        });
    }
    // Returns once the last read has completed, which also keeps `rooms` alive for as long as the
    // handlers refer to it.
    io.run();
    return rooms;
}

// A local store holding the generated map of `shape`.
void fill_store_of(const fs::path& store, Shape shape) {
    (void)tarvex_bench::fill_seeded_store(
        store, shape == Shape::Published ? tarvex_testing::services::published_game_shape()
                                         : tarvex_testing::services::user_map_shape());
}

// Start-up of a session over a warm local store: the scan, then every area read whole.
void bm_local_store_load(benchmark::State& bench, Shape shape, Fetch fetch) {
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    // Filled once, before the timed loop. The loop only reads, so the same files serve each
    // iteration.
    fill_store_of(store, shape);
    std::int64_t loaded_rooms = 0;
    std::int64_t loaded_areas = 0;
    std::chrono::steady_clock::duration scanning{};
    for (auto _ : bench) {
        // The backend is made anew in each iteration, so the scan is repeated. `scanning` covers
        // making the backend and listing; the reads that follow count only towards the iteration's
        // time.
        const auto start = std::chrono::steady_clock::now();
        maps::storage::LocalBackend tier(store);
        auto listed = await_now(tier.list_areas());
        scanning += std::chrono::steady_clock::now() - start;
        loaded_rooms += read_every_area(tier, listed.value(), fetch);
        loaded_areas += static_cast<std::int64_t>(listed->size());
    }
    // Both this and the areas counter divide a total over the loop by the iteration count, while
    // rooms/s is a rate that the library divides by the elapsed time.
    bench.counters["scan_ms"] =
        std::chrono::duration<double, std::milli>(scanning).count() / bench.iterations();
    bench.counters["rooms/s"] =
        benchmark::Counter(static_cast<double>(loaded_rooms), benchmark::Counter::kIsRate);
    bench.counters["areas"] = static_cast<double>(loaded_areas) / bench.iterations();
}
// The file work runs on the blocking pool: real time is what a session waits.
BENCHMARK_CAPTURE(bm_local_store_load, published, Shape::Published, Fetch::InTurn)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_local_store_load, published_together, Shape::Published, Fetch::Together)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// About 3 GB of files: one pass.
BENCHMARK_CAPTURE(bm_local_store_load, user_2_3m, Shape::User, Fetch::InTurn)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A session's start-up load over a warm local store as the session makes it: the mapper's
// own load (scan, reads, indexes, the published snapshot) on a runtime thread of its own.
void bm_local_store_load_mapper(benchmark::State& bench, Shape shape) {
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    fill_store_of(store, shape);
    std::int64_t loaded_rooms = 0;
    std::size_t loaded_areas = 0;
    for (auto _ : bench) {
        boost::asio::io_context io;
        auto mapper = maps::mapper::mapper_new(std::make_shared<maps::storage::LocalBackend>(store),
                                               home.path() / "cache", io.get_executor());
        // Set inside the coroutine around the load alone, so creating and closing the mapper stay
        // out of the reported time.
        std::chrono::steady_clock::duration took{};
        // A coroutine lambda reaches its captures through the closure object, not through its own
        // frame. `load` is therefore a named local that lives until run() has returned; calling a
        // temporary lambda here would leave the captures dangling.
        auto load = [&]() -> boost::asio::awaitable<void> {
            const auto start = std::chrono::steady_clock::now();
            auto loaded = co_await maps::mapper::mapper_load_areas(mapper);
            took = std::chrono::steady_clock::now() - start;
            if (!loaded) std::abort();
            loaded_areas = loaded->reports.size();
            // The mapper is closed on the same context it was made with, before run() is expected
            // to return.
            co_await maps::mapper::mapper_close(mapper);
        };
        // Without this handler an exception from the coroutine would go unnoticed. Rethrown here,
        // it leaves through run() and ends the benchmark.
        boost::asio::co_spawn(io, load(), [](std::exception_ptr failure) {
            if (failure) std::rethrow_exception(failure);
        });
        io.run();
        // Has an effect only together with UseManualTime in the registrations below.
        bench.SetIterationTime(std::chrono::duration<double>(took).count());
        loaded_rooms += static_cast<std::int64_t>(mapper->snapshot()->rooms_by_key.size());
    }
    bench.counters["rooms/s"] =
        benchmark::Counter(static_cast<double>(loaded_rooms), benchmark::Counter::kIsRate);
    // The count from the last iteration, not a sum; the store does not change between iterations.
    bench.counters["areas"] = static_cast<double>(loaded_areas);
}
BENCHMARK_CAPTURE(bm_local_store_load_mapper, published, Shape::Published)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_local_store_load_mapper, user_2_3m, Shape::User)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The scan alone over large area files, whose content it skips.
void bm_local_store_scan_large_files(benchmark::State& bench) {
    const int files = static_cast<int>(bench.range(0));
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    // A generated room takes about 2.9 KB in the pretty file form.
    constexpr int kRoomsPerMegabyte = 350;
    // With 100 files this asks for 35,000 rooms, which fill_store shares out as 350 each, so a
    // file comes to about 1 MB.
    fill_store(store, files, files * kRoomsPerMegabyte);
    // The full size of the files, found before timing. As the scan skips their content, the
    // throughput tells how much stored map it gets through per second, not how much it reads.
    std::int64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(store / "areas"))
        bytes += static_cast<std::int64_t>(entry.file_size());
    for (auto _ : bench) {
        benchmark::DoNotOptimize(
            maps::storage::local_store_scan(store / "areas", store / "atlases"));
    }
    bench.SetBytesProcessed(bench.iterations() * bytes);
}
BENCHMARK(bm_local_store_scan_large_files)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// One room edit of a 10,000-room local area: a whole read-modify-write of its file.
void bm_local_sync_write(benchmark::State& bench) {
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    maps::storage::LocalBackend tier(store);
    map::AreaWithDetails area = tarvex_bench::generated_area(static_cast<int>(bench.range(0)));
    area.area.id = tarvex_platform::uuid::random_uuid_v4();
    // Copied before the area is moved into the store, since the edits and the file lookup still
    // need it.
    const map::AreaId id = area.area.id;
    if (!await_now(tier.import_area(std::move(area)))) std::abort();
    std::int32_t room = 0;
    for (auto _ : bench) {
        // The wrap at 10'000 matches the size given in the registration below; the two have to
        // change together.
        auto stored = await_now(tier.upsert_room({id, room++ % 10'000}, {.title = "Edited"}));
        if (!stored) std::abort();
    }
    // Taken from the file's size after the last edit, not counted while writing: each edit
    // rewrites the whole file, so one edit costs about this much.
    const auto file_bytes =
        static_cast<double>(fs::file_size(maps::storage::local_area_file(store, id)));
    bench.counters["bytes/edit"] = file_bytes;
}
BENCHMARK(bm_local_sync_write)->Arg(10'000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Bytes this process has handed to write calls so far.
std::int64_t bytes_written_by_process() {
    // Linux keeps these counters per process, over all its threads, so the sync actor's writes are
    // included. Where the file cannot be read the result is 0, and differences between two calls
    // are then 0 as well.
    auto io = tarvex_platform::files::read_text_file("/proc/self/io");
    if (!io) return 0;
    constexpr std::string_view kKey = "wchar: ";
    const auto at = io->find(kKey);
    // stoll stops at the first character that is not a digit, so the lines after the number do no
    // harm.
    return at == std::string::npos ? 0 : std::stoll(io->substr(at + kKey.size()));
}

// Room edits of a 10,000-room local area queued through a mapper at `per_second` (0: all at
// once), its sync actor storing them. Edits queued while a write runs go to the file together
// with the next one. The time is how long storage takes after the last edit is queued; the
// counters give what was written per edit and how many edits waited.
void bm_local_sync_write_paced(benchmark::State& bench) {
    // The arguments come in the order of ArgNames below: rooms, edits per second, edits in all.
    const int rooms = static_cast<int>(bench.range(0));
    const int per_second = static_cast<int>(bench.range(1));
    const int edits = static_cast<int>(bench.range(2));
    tarvex_testing::TempDir home;
    const fs::path store = home.path() / "local";
    auto tier = std::make_shared<maps::storage::LocalBackend>(store);
    map::AreaWithDetails area = tarvex_bench::generated_area(rooms);
    area.area.id = tarvex_platform::uuid::random_uuid_v4();
    const map::AreaId id = area.area.id;
    if (!await_now(tier->import_area(std::move(area)))) std::abort();
    // The size before any edit, used below to turn bytes written into a number of whole-file
    // writes.
    const auto file_bytes =
        static_cast<double>(fs::file_size(maps::storage::local_area_file(store, id)));

    boost::asio::io_context io;
    // Keeps run() on the actor thread from returning while the context has nothing to do, as is
    // the case before the mapper is made and between paced edits.
    auto work = boost::asio::make_work_guard(io);
    std::thread actor([&io] { io.run(); });
    auto mapper = maps::mapper::mapper_new(tier, home.path() / "cache", io.get_executor());
    const maps::mapper::SyncCounters& counters = mapper->sync_counters();
    // Edits queued but not finished: 30 queued with 28 applied and none failed leaves 2. Failed
    // ones are subtracted too, or the drain loop below would wait for them forever.
    const auto waiting = [&] { return counters.queued - counters.applied - counters.failed; };
    // Ten edits a second give a period of 100 ms. The test for zero avoids a division by zero and
    // stands for no pause at all.
    const auto period = per_second > 0 ? std::chrono::nanoseconds(1'000'000'000 / per_second)
                                       : std::chrono::nanoseconds(0);
    std::int64_t written = 0;
    std::uint64_t depth_sum = 0;
    std::uint64_t depth_most = 0;
    std::int32_t room = 0;
    for (auto _ : bench) {
        const std::int64_t written_before = bytes_written_by_process();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < edits; ++i) {
            // Each moment is reckoned from the start, so a late edit does not push back the ones
            // after it: at ten a second, edit 3 is due 300 ms in. With a period of zero the moment
            // has already passed and the call returns at once.
            std::this_thread::sleep_until(start + i * period);
            // Read before this edit is sent, so it tells how many edits are ahead of it.
            const std::uint64_t depth = waiting();
            depth_sum += depth;
            depth_most = std::max(depth_most, depth);
            maps::mapper::mapper_send_sync_op(
                *mapper,
                maps::mapper::sync_op::UpsertRoom{{.title = "Edited"}, {id, room++ % rooms}});
        }
        // The reported time begins here, after the last edit is queued. The wait below polls every
        // 200 microseconds, so the figure can come out late by about one sleep.
        const auto last = std::chrono::steady_clock::now();
        while (waiting() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        bench.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count());
        // Covers the whole iteration, including what was written while edits were still being
        // queued.
        written += bytes_written_by_process() - written_before;
    }
    // The guard must go before the join: while it is held, run() does not return and join() would
    // wait forever.
    work.reset();
    mapper.reset();
    actor.join();
    if (counters.failed != 0) std::abort();
    const double all_edits = static_cast<double>(bench.iterations()) * edits;
    bench.counters["bytes/edit"] = static_cast<double>(written) / all_edits;
    // If 30 edits led to six writes of the whole file, this gives 6 / 30 = 0.2; the lower the
    // figure, the more edits shared a write.
    bench.counters["writes/edit"] = static_cast<double>(written) / file_bytes / all_edits;
    bench.counters["depth_mean"] = static_cast<double>(depth_sum) / all_edits;
    bench.counters["depth_max"] = static_cast<double>(depth_most);
}
// At ten a second the 30 edits are queued over about 2.9 seconds, while the second set queues 100
// without a pause to show how they are merged.
BENCHMARK(bm_local_sync_write_paced)
    ->ArgNames({"rooms", "per_s", "edits"})
    ->Args({10'000, 10, 30})
    ->Args({10'000, 0, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A copy of a 100,000-room session map while `writers` threads edit its rooms: the copy is
// made under the tier's lock, which the writers wait for.
void bm_session_tier(benchmark::State& bench) {
    const int rooms = static_cast<int>(bench.range(0));
    const int writers = static_cast<int>(bench.range(1));
    maps::storage::EphemeralBackend tier;
    const map::AreaId id = await_now(tier.create_area({.name = "Session"})).value().id;
    {
        // The rooms are handed over as one batch of edits, and the answer holds a result per edit,
        // each of which is checked.
        std::vector<maps::storage::AreaEdit> fill;
        const map::AreaWithDetails model = tarvex_bench::generated_area(rooms);
        for (const map::RoomWithDetails& made : model.rooms) {
            fill.emplace_back(maps::storage::area_edit::UpsertRoom{
                {.title = made.title, .description = made.description, .x = made.x, .y = made.y},
                {id, made.room_number}});
        }
        for (const auto& done : await_now(tier.apply_area_edits(id, std::move(fill)))) {
            if (!done) std::abort();
        }
    }
    // Atomic, because the writer threads read the flag and raise the count while this thread runs
    // the loop.
    std::atomic<bool> running = true;
    std::atomic<std::int64_t> writes = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        // `w` is captured by value, as the loop variable changes while the thread starts; it gives
        // each writer a different first room. The rest is captured by reference and stays valid
        // because the threads are joined before this function ends.
        threads.emplace_back([&, w] {
            std::int32_t room = w;
            while (running) {
                const map::RoomKey key{id, room % rooms};
                room += 7919;
                if (!await_now(tier.set_room_property(key, "visited", "yes"))) std::abort();
                ++writes;
            }
        });
    }
    std::int64_t copied = 0;
    // Measured here as well, because writes/s is worked out by hand from the wall time of the
    // copying loop.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        auto copy = await_now(tier.get_area(id));
        copied += static_cast<std::int64_t>(copy.value().rooms.size());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Has to be cleared before the joins, since the writers loop until they see it.
    running = false;
    for (std::thread& thread : threads)
        thread.join();
    bench.counters["rooms/s"] =
        benchmark::Counter(static_cast<double>(copied), benchmark::Counter::kIsRate);
    bench.counters["writes/s"] = static_cast<double>(writes) / seconds;
}
// The run without writers is the baseline; the gap to the run with two shows what contention costs
// the copies.
BENCHMARK(bm_session_tier)
    ->ArgNames({"rooms", "writers"})
    ->Args({100'000, 0})
    ->Args({100'000, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Makes a client for the given server with a credential slot of its own. The server's fallback
// handlers below ignore the request, so the token's value plays no part in their answers.
std::shared_ptr<map::client::CloudBackend> client_of(const tarvex_testing::HttpServer& server) {
    cloud_api::CredentialSlot slot(cloud_api::CloudCredential{"token"});
    return map::client::CloudBackend::create({.api_base_url = server.url(""), .credential = slot});
}

// Room puts one after another over one kept-alive connection to the loopback server.
void bm_cloud_requests_room_put(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    // A fixed reply for room 1 of the same area that the request names, built before the loop so
    // that no encoding on the server side is timed.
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
    // One context serves all the requests, where await_now would make a new one for each.
    boost::asio::io_context io;
    for (auto _ : bench) {
        auto future =
            boost::asio::co_spawn(io, client->upsert_room({area, 1}, {.title = "Hall", .x = 1.5F}),
                                  boost::asio::use_future);
        // run() leaves the context stopped once it is out of work. Without the restart, the second
        // run() would return at once and future.get() would block forever.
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
    // The area is encoded once, inside the "data" object the client expects, so the loop times the
    // transfer and the reading but not the writing of the JSON.
    const std::string answer =
        "{\"data\":" + map::map_to_text(area, map::MapTextForm::Compact) + "}";
    server.fallback("/areas/", [&](const tarvex_testing::RecordedRequest&) {
        return tarvex_testing::json_reply(200, answer);
    });
    const auto client = client_of(server);
    for (auto _ : bench) {
        if (!await_now(client->get_area(area.area.id))) std::abort();
    }
    // Counts the length of the reply body, wrapper included, per fetch.
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(answer.size()));
}
BENCHMARK(bm_cloud_requests_get_area)->Arg(10'000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
