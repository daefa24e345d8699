#include "mapper/mapper.hpp"

#include "map/map_json.hpp"
#include "map_generator/seeded_maps.hpp"
#include "mapper/path_search.hpp"
#include "model/area_trees.hpp"
#include "model/node_arena.hpp"
#include "model/route_index.hpp"
#include "storage/area_file.hpp"
#include "storage/blocking_job.hpp"
#include "storage/local_backend.hpp"
#include "support/percentile.hpp"
#include "support/seeded_store.hpp"
#include "testing/process_memory.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/geometry.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace tarvex_cloud;
namespace maps = tarvex_maps;
using namespace tarvex_maps::mapper;
using namespace tarvex_maps::model;
using tarvex_testing::services::MapShape;

constexpr std::uint32_t kSeed = 1219;

enum class MapperShape { Published, User };

MapShape shape_of(MapperShape shape) {
    return shape == MapperShape::Published ? tarvex_testing::services::published_game_shape()
                                           : tarvex_testing::services::user_map_shape();
}

std::vector<map::AreaWithDetails> records_of(MapperShape shape) {
    return tarvex_testing::services::seeded_map(shape_of(shape), kSeed);
}

SharedSnapshot snapshot_of(std::vector<map::AreaWithDetails> areas) {
    AreaMap map;
    map.reserve(areas.size());
    for (map::AreaWithDetails& area : areas) {
        const map::AreaId id = area.area.id;
        map.emplace(id, std::make_shared<const AreaIndex>(area_index_build(std::move(area))));
    }
    return std::make_shared<const MapperSnapshot>(
        snapshot_build(std::move(map), nullptr, nullptr, nullptr));
}

// Built once per process and kept: the big map takes seconds to make.
const SharedSnapshot& snapshot_for(MapperShape shape) {
    static SharedSnapshot published;
    static SharedSnapshot user;
    SharedSnapshot& cached = shape == MapperShape::Published ? published : user;
    if (!cached) cached = snapshot_of(records_of(shape));
    return cached;
}

std::size_t room_count(const MapperSnapshot& snapshot) { return snapshot.rooms_by_key.size(); }

// Area texts to a published snapshot as the start-up load makes it: each text parsed (a large
// one in parts) and indexed by a job of its own on the map tiers' blocking pool, as many in
// hand at once as the load reads, then the one snapshot built. With few jobs queued, a large
// text's parts are taken up by workers as they come free rather than after every other text.

SharedSnapshot load_texts(const std::vector<std::string>& texts) {
    std::vector<SharedAreaIndex> indexes(texts.size());
    std::atomic<std::size_t> next{0};
    std::latch done(static_cast<std::ptrdiff_t>(std::min(kAreasReadAtOnce, texts.size())));
    std::function<void()> read_next = [&] {
        const std::size_t i = next++;
        if (i >= texts.size()) {
            done.count_down();
            return;
        }
        boost::asio::post(maps::storage::blocking_pool().get_executor(), [&, i] {
            auto area = maps::storage::area_document_from_text(texts[i]);
            if (!area) std::abort();
            indexes[i] = std::make_shared<const AreaIndex>(area_index_build(std::move(*area)));
            read_next();
        });
    };
    for (std::size_t reader = 0; reader < std::min(kAreasReadAtOnce, texts.size()); ++reader)
        read_next();
    done.wait();
    AreaMap areas;
    for (SharedAreaIndex& index : indexes) {
        if (index) areas.insert_or_assign(index->id, std::move(index));
    }
    return std::make_shared<const MapperSnapshot>(
        snapshot_build(std::move(areas), nullptr, nullptr, nullptr));
}

void bm_map_load(benchmark::State& bench, MapperShape shape) {
    std::vector<std::string> texts;
    {
        std::vector<map::AreaWithDetails> areas = records_of(shape);
        for (const map::AreaWithDetails& area : areas) {
            texts.push_back(map::map_to_text(area, map::MapTextForm::Pretty));
        }
    }
    // The costliest first, as the start-up load reads them, so no big area starts last.
    std::ranges::stable_sort(texts, std::greater{}, &std::string::size);
    std::size_t rooms = 0;
    double peak_ratio = 0;
    for (auto _ : bench) {
        const std::uint64_t before = tarvex_testing::resident_bytes();
        tarvex_testing::reset_peak_resident_bytes();
        SharedSnapshot snapshot = load_texts(texts);
        const std::uint64_t peak = tarvex_testing::peak_resident_bytes();
        const std::uint64_t after = tarvex_testing::resident_bytes();
        rooms = room_count(*snapshot);
        if (after > before) {
            peak_ratio = static_cast<double>(peak - before) / static_cast<double>(after - before);
        }
        bench.PauseTiming();
        snapshot.reset();
#if defined(__GLIBC__)
        // Memory the allocator kept from this snapshot would count as the next one's start
        // and shrink the snapshot it is measured against. The map nodes' arena keeps its
        // regions: a later repetition reuses them, so only a process's first load is the
        // session's first.
        malloc_trim(0);
#endif
        bench.ResumeTiming();
    }
    bench.counters["rooms"] = static_cast<double>(rooms);
    bench.counters["rooms_per_s"] =
        benchmark::Counter(static_cast<double>(rooms) * static_cast<double>(bench.iterations()),
                           benchmark::Counter::kIsRate);
    bench.counters["peak_over_snapshot"] = peak_ratio;
}
// The parsing runs on the pool's workers: real time is what a session waits, and the rate.
BENCHMARK_CAPTURE(bm_map_load, published, MapperShape::Published)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_map_load, user_2_3m, MapperShape::User)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The heap's bytes in use and the map nodes' blocks, each counted by its size class.
std::uint64_t held_bytes() {
    const NodeArenaUse nodes = node_arena_use();
    return tarvex_testing::heap_bytes_in_use() + nodes.in_use + nodes.wasted;
}

// The heap blocks of a room's colour and external id, which a copy of the room copies.
std::size_t room_string_bytes(const IndexedRoom& room) {
    std::size_t bytes = 0;
    const auto add = [&bytes](const std::string& text) {
        // Short texts live inside the string itself and are counted with the record.
        if (text.capacity() > 15) bytes += text.capacity() + 1;
    };
    add(room.color());
    if (room.external_id) add(*room.external_id);
    return bytes;
}

// Every room's texts, colour and external id; copies of one room's texts count once.
std::size_t text_bytes(const MapperSnapshot& snapshot) {
    std::size_t bytes = 0;
    boost::unordered_flat_set<const RoomTextBlock*> counted;
    for (const auto& [id, index] : snapshot.areas) {
        for (const SharedRoom& room : index->rooms) {
            bytes += room_string_bytes(*room);
            if (counted.insert(&room->texts.block()).second) bytes += room->texts.held_bytes();
        }
    }
    return bytes;
}

// The heap bytes `make` leaves held, per room; what it makes is kept until then.
template <typename Make> double held_per_room(std::size_t rooms, Make make) {
    const std::uint64_t before = held_bytes();
    const auto made = make();
    const std::uint64_t after = held_bytes();
    return static_cast<double>(after - std::min(after, before)) / static_cast<double>(rooms);
}

// A fresh map with the entries of `map`, so its nodes are counted alone.
template <typename Map> Map copied_map(const Map& map) {
    Map copy;
    for (const auto& [key, value] : map) {
        copy.insert_or_assign(key, value);
    }
    return copy;
}

// Where a snapshot's bytes go, each part made again alone and counted: the room records
// (texts apart) and their exits, the areas' lines, trees and room maps, and each search map.
void memory_breakdown(benchmark::State& bench, const MapperSnapshot& snapshot, std::size_t rooms) {
    std::vector<const AreaIndex*> areas;
    for (const auto& [id, index] : snapshot.areas) {
        areas.push_back(index.get());
    }
    const double exits = held_per_room(rooms, [&] {
        std::vector<std::vector<IndexedExit>> copies;
        copies.reserve(rooms);
        for (const AreaIndex* area : areas) {
            for (const SharedRoom& room : area->rooms) {
                copies.push_back(room->exits);
            }
        }
        return copies;
    });
    // The outer lists are the counting's own.
    const auto own = [rooms](std::size_t item) {
        return static_cast<double>(item * rooms) / static_cast<double>(rooms);
    };
    bench.counters["exits_bytes_per_room"] = exits - own(sizeof(std::vector<IndexedExit>));
    std::size_t copied_texts = 0;
    const double records = held_per_room(rooms, [&] {
        std::vector<SharedRoom> copies;
        copies.reserve(rooms);
        for (const AreaIndex* area : areas) {
            for (const SharedRoom& room : area->rooms) {
                // The copy shares the texts.
                copies.push_back(std::make_shared<const IndexedRoom>(*room));
                copied_texts += room_string_bytes(*copies.back());
            }
        }
        return copies;
    });
    bench.counters["records_bytes_per_room"] =
        records - own(sizeof(SharedRoom)) - (exits - own(sizeof(std::vector<IndexedExit>))) -
        static_cast<double>(copied_texts) / static_cast<double>(rooms);
    bench.counters["lines_bytes_per_room"] = held_per_room(rooms, [&] {
        std::vector<ExitEntries> copies;
        for (const AreaIndex* area : areas) {
            copies.emplace_back(
                std::vector<ExitEntry>(area->exit_entries.begin(), area->exit_entries.end()));
        }
        return copies;
    });
    bench.counters["trees_bytes_per_room"] = held_per_room(rooms, [&] {
        std::vector<std::pair<RoomTree, ExitTree>> copies;
        for (const AreaIndex* area : areas) {
            copies.emplace_back(RoomTree(std::vector<RoomTree::value_type>(area->room_tree->begin(),
                                                                           area->room_tree->end())),
                                ExitTree(std::vector<ExitTree::value_type>(
                                    area->exit_tree->begin(), area->exit_tree->end())));
        }
        return copies;
    });
    bench.counters["area_maps_bytes_per_room"] = held_per_room(rooms, [&] {
        std::vector<std::tuple<AreaRooms, RoomsByNumber, NumberCounts>> copies;
        for (const AreaIndex* area : areas) {
            AreaRooms list;
            for (const SharedRoom& room : area->rooms) {
                list.push_back(room);
            }
            copies.emplace_back(std::move(list), copied_map(area->rooms_by_number),
                                copied_map(area->room_places));
        }
        return copies;
    });
    const auto map_bytes = [&](const char* name, const auto& map) {
        bench.counters[name] = held_per_room(rooms, [&] { return copied_map(map); });
    };
    map_bytes("by_key_bytes_per_room", snapshot.rooms_by_key);
    map_bytes("by_text_and_exits_bytes_per_room", snapshot.rooms_by_text_and_exits);
    map_bytes("by_text_bytes_per_room", snapshot.rooms_by_text);
    map_bytes("by_title_bytes_per_room", snapshot.rooms_by_title);
    map_bytes("by_description_bytes_per_room", snapshot.rooms_by_description);
    map_bytes("by_external_id_bytes_per_room", snapshot.room_by_external_id);
}

// Heap bytes per room for records, exits, indexes and the cross-area maps, texts apart.
void bm_map_memory(benchmark::State& bench, MapperShape shape) {
    std::size_t per_room = 0;
    for (auto _ : bench) {
        const std::uint64_t before = held_bytes();
        SharedSnapshot snapshot = snapshot_of(records_of(shape));
        const std::uint64_t held = held_bytes() - before;
        const std::size_t texts = text_bytes(*snapshot);
        const std::size_t rooms = room_count(*snapshot);
        per_room = (held - std::min<std::uint64_t>(texts, held)) / rooms;
        bench.counters["rooms"] = static_cast<double>(rooms);
        bench.counters["text_bytes_per_room"] = static_cast<double>(texts / rooms);
        std::size_t exits = 0;
        for (const auto& [key, room] : snapshot->rooms_by_key) {
            exits += room->exits.size();
        }
        bench.counters["exits_per_room"] = static_cast<double>(exits) / static_cast<double>(rooms);
        bench.counters["areas"] = static_cast<double>(snapshot->areas.size());
        // Where the bytes go: the snapshot's search maps alone (built again over the same
        // areas, which they share), the rest being the areas' rooms, exits, lines and trees.
        const std::uint64_t maps_before = held_bytes();
        {
            const MapperSnapshot again = snapshot_build(snapshot->areas, nullptr, nullptr, nullptr);
            bench.counters["search_map_bytes_per_room"] =
                static_cast<double>((held_bytes() - maps_before) / rooms);
        }
        std::size_t lines = 0;
        for (const auto& [id, index] : snapshot->areas) {
            lines += index->exit_entries.size();
        }
        bench.counters["lines_per_room"] = static_cast<double>(lines) / static_cast<double>(rooms);
        memory_breakdown(bench, *snapshot, rooms);
    }
    bench.counters["bytes_per_room"] = static_cast<double>(per_room);
}

// A tier that takes every write without keeping it, so the actor costs the writes nothing.
class AcceptingBackend final : public maps::storage::MapBackend {
public:
    template <typename T> static Task<T> ok(T value) { co_return value; }
    static Task<void> done() { co_return cloud_api::CloudResult<void>{}; }

    Task<map::Area> create_area(map::NewArea) override { return ok(map::Area{}); }
    Task<std::vector<map::Area>> list_areas() override { return ok(std::vector<map::Area>{}); }
    Task<map::AreaWithDetails> get_area(map::AreaId) override { return ok(map::AreaWithDetails{}); }
    Task<void> update_area(map::AreaId, std::optional<std::string>, map::AtlasChange) override {
        return done();
    }
    Task<void> delete_area(map::AreaId) override { return done(); }
    Task<void> set_area_property(map::AreaId, std::string, std::string) override { return done(); }
    Task<void> delete_area_property(map::AreaId, std::string) override { return done(); }
    Task<map::Room> upsert_room(RoomKey, map::RoomUpdate) override { return ok(map::Room{}); }
    Task<void> delete_room(RoomKey) override { return done(); }
    Task<void> set_room_property(RoomKey, std::string, std::string) override { return done(); }
    Task<void> delete_room_property(RoomKey, std::string) override { return done(); }
    Task<void> add_room_tag(RoomKey, std::string) override { return done(); }
    Task<void> remove_room_tag(RoomKey, std::string) override { return done(); }
    Task<map::Exit> create_exit(RoomKey, map::NewExit exit) override {
        map::Exit created;
        created.id = tarvex_platform::uuid::random_uuid_v4();
        created.from_direction = exit.from_direction;
        created.to_area_id = exit.to_area_id;
        created.to_room_number = exit.to_room_number;
        created.weight = exit.weight;
        return ok(std::move(created));
    }
    Task<void> update_exit(map::AreaId, map::ExitId, map::ExitChanges) override { return done(); }
    Task<void> delete_exit(map::AreaId, map::ExitId) override { return done(); }
    Task<map::Label> create_label(map::AreaId, map::NewLabel) override { return ok(map::Label{}); }
    Task<void> update_label(map::AreaId, map::LabelId, map::LabelUpdate) override { return done(); }
    Task<void> delete_label(map::AreaId, map::LabelId) override { return done(); }
    Task<map::Shape> create_shape(map::AreaId, map::NewShape) override { return ok(map::Shape{}); }
    Task<void> update_shape(map::AreaId, map::ShapeId, map::ShapeUpdate) override { return done(); }
    Task<void> delete_shape(map::AreaId, map::ShapeId) override { return done(); }
};

using tarvex_bench::percentile;

std::vector<RoomKey> sample_rooms(const MapperSnapshot& snapshot, std::size_t count,
                                  std::mt19937& random) {
    std::vector<RoomKey> all;
    all.reserve(snapshot.rooms_by_key.size());
    for (const auto& [key, room] : snapshot.rooms_by_key) {
        all.push_back(key);
    }
    std::ranges::sort(all); // the map's own order is not the same from run to run
    std::vector<RoomKey> picked;
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        picked.push_back(all[pick(random)]);
    }
    return picked;
}

// Upsert room + create exit + set property on one room, each timed; in a big area and a
// small one in turn. Each iteration makes a fixed number of writes and the percentiles are
// over every write, so the p99 of a few slow iterations still rests on hundreds of samples.
constexpr std::size_t kWritesPerIteration = 100;

void bm_mapper_write(benchmark::State& bench, MapperShape shape) {
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    std::jthread actor([&io] { io.run(); });
    const auto mapper = mapper_new(std::make_shared<AcceptingBackend>(),
                                   std::filesystem::temp_directory_path() / "tarvex-bench-mapper",
                                   io.get_executor());
    SharedSnapshot current = mapper->snapshot();
    (void)mapper->publish(current, snapshot_for(shape));
    std::mt19937 random(kSeed);
    const std::vector<RoomKey> rooms = sample_rooms(*mapper->snapshot(), 256, random);
    std::vector<double> micros;
    // Each of the three writes alone too, to tell which one a slow write came from.
    std::vector<double> upsert_micros;
    std::vector<double> exit_micros;
    std::vector<double> property_micros;
    const auto since = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from)
            .count();
    };
    std::size_t i = 0;
    for (auto _ : bench) {
        for (std::size_t write = 0; write < kWritesPerIteration; ++write) {
            const RoomKey& room = rooms[i++ % rooms.size()];
            const auto started = std::chrono::steady_clock::now();
            mapper_upsert_room(*mapper, room, {.title = "Renamed room"});
            upsert_micros.push_back(since(started));
            const auto exit_started = std::chrono::steady_clock::now();
            boost::asio::io_context local;
            auto created = boost::asio::co_spawn(
                local,
                mapper_create_exit(
                    mapper, room, {.to_area_id = room.area_id, .to_room_number = room.room_number}),
                boost::asio::use_future);
            local.run();
            benchmark::DoNotOptimize(created.get());
            exit_micros.push_back(since(exit_started));
            const auto property_started = std::chrono::steady_clock::now();
            mapper_set_room_property(*mapper, room, "visited", "yes");
            property_micros.push_back(since(property_started));
            micros.push_back(since(started));
        }
    }
    bench.counters["writes"] = static_cast<double>(micros.size());
    bench.counters["p50_us"] = percentile(micros, 0.5);
    bench.counters["p99_us"] = percentile(micros, 0.99);
    bench.counters["upsert_p99_us"] = percentile(upsert_micros, 0.99);
    bench.counters["exit_p99_us"] = percentile(exit_micros, 0.99);
    bench.counters["property_p99_us"] = percentile(property_micros, 0.99);
    work.reset();
}
BENCHMARK_CAPTURE(bm_mapper_write, published, MapperShape::Published)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_mapper_write, user_2_3m, MapperShape::User)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Where a write's time goes: the area's rebuild (its exit entries and trees) and the
// snapshot's (every search map), each alone, its result freed inside the timing as a write's
// old snapshot is. The snapshot's part after a rename, which moves the room to other lists,
// or after a property write, which leaves every text as it was. Percentiles over every call,
// a fixed number an iteration.
enum class WritePart { Area, SnapshotRename, SnapshotProperty };

void bm_mapper_write_part(benchmark::State& bench, MapperShape shape, WritePart part) {
    const bool snapshot_part = part != WritePart::Area;
    const SharedSnapshot& snapshot = snapshot_for(shape);
    std::mt19937 random(kSeed);
    const std::vector<RoomKey> rooms = sample_rooms(*snapshot, 64, random);
    std::vector<double> micros;
    std::size_t i = 0;
    for (auto _ : bench) {
        for (std::size_t call = 0; call < kWritesPerIteration; ++call) {
            const RoomKey& key = rooms[i++ % rooms.size()];
            const SharedAreaIndex& area = snapshot->areas.at(key.area_id);
            // The snapshot part takes the area a write made, so its search maps change.
            SharedAreaIndex written;
            if (snapshot_part) {
                const IndexedRoom& stored = *area_find_room(*area, key.room_number);
                IndexedRoom changed =
                    part == WritePart::SnapshotRename
                        ? indexed_room_apply_patch(stored, {.title = "Renamed room"})
                        : stored;
                if (part == WritePart::SnapshotProperty) {
                    changed.edit_extras([](RoomExtras& extras) {
                        set_property(extras.properties, "visited", "yes");
                    });
                }
                written = std::make_shared<const AreaIndex>(area_index_replace_room(
                    *area, key.room_number,
                    std::make_shared<const IndexedRoom>(std::move(changed))));
            }
            const auto started = std::chrono::steady_clock::now();
            if (snapshot_part) {
                benchmark::DoNotOptimize(mapper_commit(*snapshot, key.area_id, written));
            } else {
                benchmark::DoNotOptimize(area_index_replace_room(
                    *area, key.room_number, area_find_room(*area, key.room_number)));
            }
            micros.push_back(std::chrono::duration<double, std::micro>(
                                 std::chrono::steady_clock::now() - started)
                                 .count());
        }
    }
    bench.counters["calls"] = static_cast<double>(micros.size());
    bench.counters["p50_us"] = percentile(micros, 0.5);
    bench.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK_CAPTURE(bm_mapper_write_part, area_published, MapperShape::Published, WritePart::Area)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_mapper_write_part, snapshot_published, MapperShape::Published,
                  WritePart::SnapshotRename)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_mapper_write_part, snapshot_property_published, MapperShape::Published,
                  WritePart::SnapshotProperty)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_mapper_write_part, area_user_2_3m, MapperShape::User, WritePart::Area)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_mapper_write_part, snapshot_user_2_3m, MapperShape::User,
                  WritePart::SnapshotRename)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_mapper_write_part, snapshot_property_user_2_3m, MapperShape::User,
                  WritePart::SnapshotProperty)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The first room `steps` exits away by the fewest exits (breadth first), or the farthest
// when nothing is that far.
RoomKey rooms_away(const MapperSnapshot& snapshot, const RoomKey& from, int steps) {
    boost::unordered_flat_map<RoomKey, int, RoomKeyHash> depth{{from, 0}};
    std::vector<RoomKey> frontier{from};
    RoomKey farthest = from;
    for (int level = 1; level <= steps && !frontier.empty(); ++level) {
        std::vector<RoomKey> next;
        for (const RoomKey& node : frontier) {
            const auto room = snapshot.rooms_by_key.find(node);
            if (room == snapshot.rooms_by_key.end()) continue;
            for (const IndexedExit& exit : room->second->exits) {
                if (!exit.to_area_id || !exit.to_room_number) continue;
                const RoomKey to{*exit.to_area_id, *exit.to_room_number};
                if (depth.try_emplace(to, level).second) next.push_back(to);
            }
        }
        if (!next.empty()) farthest = next.front();
        frontier = std::move(next);
    }
    return farthest;
}

enum class Aim { Plain, RouteIndex };

// The snapshot's route index, built once per shape; its build time in milliseconds.
std::pair<const RouteIndex*, double> route_index_for(MapperShape shape) {
    static std::pair<std::shared_ptr<const RouteIndex>, double> published;
    static std::pair<std::shared_ptr<const RouteIndex>, double> user;
    auto& cached = shape == MapperShape::Published ? published : user;
    if (!cached.first) {
        const auto started = std::chrono::steady_clock::now();
        cached.first =
            snapshot_route_index_now(*snapshot_for(shape), tarvex_maps::storage::spread_over_pool);
        cached.second =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
    }
    return {cached.first.get(), cached.second};
}

void bm_path_search(benchmark::State& bench, MapperShape shape, int pairs, Aim aim) {
    const SharedSnapshot& snapshot = snapshot_for(shape);
    const auto [index, build_ms] =
        aim == Aim::RouteIndex ? route_index_for(shape) : std::pair<const RouteIndex*, double>{};
    std::mt19937 random(kSeed);
    const std::vector<RoomKey> starts =
        sample_rooms(*snapshot, static_cast<std::size_t>(pairs), random);
    std::vector<RoomKey> targets;
    for (const RoomKey& start : starts) {
        targets.push_back(rooms_away(*snapshot, start, 500));
    }
    std::vector<double> micros;
    std::vector<double> expanded;
    std::size_t steps = 0;
    std::size_t i = 0;
    for (auto _ : bench) {
        const std::size_t pair = i++ % starts.size();
        PathSearchStats stats;
        const auto started = std::chrono::steady_clock::now();
        const auto route =
            mapper_find_path_counted(*snapshot, starts[pair], targets[pair], stats, index);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
                .count());
        expanded.push_back(static_cast<double>(stats.rooms_expanded));
        if (route) steps += route->size();
    }
    bench.counters["median_us"] = percentile(micros, 0.5);
    bench.counters["p99_us"] = percentile(micros, 0.99);
    bench.counters["expanded_median"] = percentile(expanded, 0.5);
    bench.counters["expanded_p99"] = percentile(expanded, 0.99);
    bench.counters["route_steps"] =
        static_cast<double>(steps) / static_cast<double>(bench.iterations());
    if (index != nullptr) {
        bench.counters["index_build_ms"] = build_ms;
        const std::size_t bytes =
            index->keys.bytes() +
            index->ids->bucket_count() * (sizeof(std::pair<RoomKey, std::uint32_t>) + 1) +
            index->node_area.bytes() + index->out.bytes() + index->edges.bytes() +
            index->in.bytes() + index->reverse_edges.bytes() + index->bounds.bytes();
        bench.counters["index_bytes_per_room"] =
            static_cast<double>(bytes) / static_cast<double>(index->node_count());
    }
}
BENCHMARK_CAPTURE(bm_path_search, published, MapperShape::Published, 1000, Aim::RouteIndex)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK_CAPTURE(bm_path_search, user_2_3m, MapperShape::User, 1000, Aim::RouteIndex)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK_CAPTURE(bm_path_search, plain_published, MapperShape::Published, 1000, Aim::Plain)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK_CAPTURE(bm_path_search, plain_user_2_3m, MapperShape::User, 50, Aim::Plain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// A mapper over the local store `store` once its start-up load has published; the time from
// the load's start. Its sync actor's io_context is run only while it loads and closes.
struct LoadedStore {
    boost::asio::io_context io;
    std::shared_ptr<Mapper> mapper;
    std::chrono::steady_clock::time_point ready;

    explicit LoadedStore(const std::filesystem::path& store)
        : mapper(mapper_new(std::make_shared<maps::storage::LocalBackend>(store),
                            store.parent_path() / "cache", io.get_executor())) {
        // The mapper's actor keeps the io_context busy: it is stopped once the load is done.
        bool loaded = false;
        boost::asio::co_spawn(io, mapper_load_areas(mapper),
                              [&](const std::exception_ptr& failed, const auto& result) {
                                  loaded = !failed && result.has_value();
                                  io.stop();
                              });
        io.run();
        if (!loaded) std::abort();
        ready = std::chrono::steady_clock::now();
        io.restart();
    }
    ~LoadedStore() {
        boost::asio::co_spawn(io, mapper_close(mapper),
                              [this](const std::exception_ptr&) { io.stop(); });
        io.run();
    }
};

// When the first route is asked for after the start-up load: at once, or after the player
// has looked around for a while (longer than the big map's route index takes to build).
enum class FirstRoute { AtOnce, AfterAPause };
constexpr auto kPlayerPause = std::chrono::seconds(20);
constexpr auto kRouteIndexWait = std::chrono::seconds(60);

// The first 500-step route a script asks for after a session's start-up load from a warm
// local store (`first_route_ms`, and whether the route index aimed it), when the route index
// was there (`index_ready_ms`, from the end of the load; 0 when it did not come within a
// minute of the route), and that route again once it is.
void bm_path_search(benchmark::State& bench, MapperShape shape, FirstRoute when) {
    tarvex_testing::TempDir home;
    const std::filesystem::path store = home.path() / "local";
    (void)tarvex_bench::fill_seeded_store(store, shape_of(shape));
    RoomKey start;
    RoomKey target;
    {
        const LoadedStore picking(store);
        std::mt19937 random(kSeed);
        start = sample_rooms(*picking.mapper->snapshot(), 1, random).front();
        target = rooms_away(*picking.mapper->snapshot(), start, 500);
    }
    const auto ms_since = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
            .count();
    };
    for (auto _ : bench) {
        const LoadedStore loaded(store);
        if (when == FirstRoute::AfterAPause) std::this_thread::sleep_for(kPlayerPause);
        const SharedSnapshot snapshot = loaded.mapper->snapshot();
        const auto asked = std::chrono::steady_clock::now();
        const bool aimed =
            snapshot_route_index(*snapshot, tarvex_maps::storage::spread_over_pool) != nullptr;
        const auto route = mapper_find_path(*snapshot, start, target);
        const double first_ms = ms_since(asked);
        bench.SetIterationTime(first_ms / 1000.0);
        if (!route) bench.SkipWithError("no route");
        const auto waiting = std::chrono::steady_clock::now();
        while (!snapshot->routes->ready() &&
               std::chrono::steady_clock::now() - waiting < kRouteIndexWait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const bool indexed = snapshot->routes->ready() != nullptr;
        bench.counters["first_route_ms"] = first_ms;
        bench.counters["first_route_aimed"] = aimed ? 1 : 0;
        bench.counters["route_steps"] = route ? static_cast<double>(route->size()) : 0;
        bench.counters["index_ready_ms"] =
            indexed ? std::chrono::duration<double, std::milli>(waiting - loaded.ready).count() +
                          ms_since(waiting)
                    : 0;
        if (indexed) {
            const auto again = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(mapper_find_path(*snapshot, start, target));
            bench.counters["aimed_route_ms"] = ms_since(again);
        }
    }
}
BENCHMARK_CAPTURE(bm_path_search, right_after_load_user_2_3m, MapperShape::User, FirstRoute::AtOnce)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(bm_path_search, after_a_pause_user_2_3m, MapperShape::User,
                  FirstRoute::AfterAPause)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A write's route index made from the one before it, as the first search after the write
// makes it: an exit added to a room two exits away (as a user maps), or to a sampled room
// anywhere on the map (a shortcut that lowers many landmark costs).
void bm_route_index_derive(benchmark::State& bench, MapperShape shape, bool far) {
    const SharedSnapshot& snapshot = snapshot_for(shape);
    const RouteIndex* base = route_index_for(shape).first;
    std::mt19937 random(kSeed);
    const std::vector<RoomKey> rooms = sample_rooms(*snapshot, 64, random);
    std::size_t i = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        const RoomKey& key = rooms[i % rooms.size()];
        const RoomKey to = far ? rooms[(i + 7) % rooms.size()] : rooms_away(*snapshot, key, 2);
        ++i;
        const SharedAreaIndex& area = snapshot->areas.at(key.area_id);
        IndexedExit exit;
        exit.id = tarvex_platform::uuid::random_uuid_v4();
        exit.to_area_id = to.area_id;
        exit.to_room_number = to.room_number;
        exit.weight = 1;
        AreaMap after = snapshot->areas;
        after.insert_or_assign(
            key.area_id, std::make_shared<const AreaIndex>(area_index_replace_room(
                             *area, key.room_number,
                             std::make_shared<const IndexedRoom>(room_with_exit(
                                 *area_find_room(*area, key.room_number), std::move(exit))))));
        bench.ResumeTiming();
        benchmark::DoNotOptimize(
            route_index_derive(*base, snapshot->areas, after, snapshot->own_areas));
    }
}
BENCHMARK_CAPTURE(bm_route_index_derive, near_published, MapperShape::Published, false)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(bm_route_index_derive, near_user_2_3m, MapperShape::User, false)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(bm_route_index_derive, far_published, MapperShape::Published, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(bm_route_index_derive, far_user_2_3m, MapperShape::User, true)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

// No route: a target no room holds and no exit names. (A room cut off only by hidden areas
// costs the aimed search what it costs the plain one: the bounds ignore hidden areas.)
void bm_path_search_unreachable(benchmark::State& bench, MapperShape shape, Aim aim) {
    const SharedSnapshot& snapshot = snapshot_for(shape);
    const RouteIndex* index = aim == Aim::RouteIndex ? route_index_for(shape).first : nullptr;
    std::mt19937 random(kSeed);
    const RoomKey start = sample_rooms(*snapshot, 1, random)[0];
    std::size_t expanded = 0;
    for (auto _ : bench) {
        PathSearchStats stats;
        benchmark::DoNotOptimize(
            mapper_find_path_counted(*snapshot, start, {start.area_id, -1}, stats, index));
        expanded = stats.rooms_expanded;
    }
    bench.counters["expanded"] = static_cast<double>(expanded);
}
BENCHMARK_CAPTURE(bm_path_search_unreachable, published, MapperShape::Published, Aim::RouteIndex)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_path_search_unreachable, user_2_3m, MapperShape::User, Aim::RouteIndex)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_path_search_unreachable, plain_published, MapperShape::Published, Aim::Plain)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_path_search_unreachable, plain_user_2_3m, MapperShape::User, Aim::Plain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

enum class Lookup { Title, Text, ExternalId };

void bm_room_search(benchmark::State& bench, MapperShape shape, Lookup lookup) {
    const SharedSnapshot& snapshot = snapshot_for(shape);
    std::mt19937 random(kSeed);
    std::vector<std::string> keys;
    for (const RoomKey& key : sample_rooms(*snapshot, 1024, random)) {
        const IndexedRoom& room = *snapshot->rooms_by_key.at(key);
        switch (lookup) {
        case Lookup::Title:
            keys.emplace_back(room.title());
            break;
        case Lookup::Text:
            keys.emplace_back(room_search_text(room));
            break;
        case Lookup::ExternalId:
            keys.push_back(*room.external_id);
            break;
        }
    }
    std::size_t i = 0;
    std::size_t found = 0;
    for (auto _ : bench) {
        const std::string_view key = keys[i++ & 1023];
        switch (lookup) {
        case Lookup::Title:
            found += snapshot->rooms_by_title.find(key)->second.size();
            break;
        case Lookup::Text:
            found += snapshot->rooms_by_text.find(key)->second.size();
            break;
        case Lookup::ExternalId:
            found += static_cast<std::size_t>(
                external_id_room_key(*snapshot->room_by_external_id.find(key)).room_number);
            break;
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK_CAPTURE(bm_room_search, title_published, MapperShape::Published, Lookup::Title);
BENCHMARK_CAPTURE(bm_room_search, text_published, MapperShape::Published, Lookup::Text);
BENCHMARK_CAPTURE(bm_room_search, external_id_published, MapperShape::Published,
                  Lookup::ExternalId);
BENCHMARK_CAPTURE(bm_room_search, title_user_2_3m, MapperShape::User, Lookup::Title);
BENCHMARK_CAPTURE(bm_room_search, text_user_2_3m, MapperShape::User, Lookup::Text);
BENCHMARK_CAPTURE(bm_room_search, external_id_user_2_3m, MapperShape::User, Lookup::ExternalId);

// The biggest area of the big map, about 100k rooms or more: the map view's rectangle and
// the rooms nearest a point.
const AreaIndex& big_area() {
    const SharedSnapshot& snapshot = snapshot_for(MapperShape::User);
    const AreaIndex* biggest = nullptr;
    for (const auto& [id, index] : snapshot->areas) {
        if (biggest == nullptr || index->rooms.size() > biggest->rooms.size())
            biggest = index.get();
    }
    return *biggest;
}

void bm_room_search_rectangle(benchmark::State& bench) {
    const AreaIndex& area = big_area();
    std::size_t found = 0;
    std::vector<RoomTree::value_type> hits;
    float x = 0;
    for (auto _ : bench) {
        hits.clear();
        area.room_tree->query(
            geometry::index::intersects(MapBox(MapPoint(x, 0), MapPoint(x + 40, 30))),
            std::back_inserter(hits));
        found += hits.size();
        x = x > 2000 ? 0 : x + 7;
    }
    bench.counters["rooms_per_query"] =
        static_cast<double>(found) / static_cast<double>(bench.iterations());
    bench.counters["area_rooms"] = static_cast<double>(area.rooms.size());
}
BENCHMARK(bm_room_search_rectangle);

void bm_room_search_near_point(benchmark::State& bench) {
    const AreaIndex& area = big_area();
    std::vector<RoomTree::value_type> hits;
    float x = 0;
    for (auto _ : bench) {
        hits.clear();
        area.room_tree->query(geometry::index::nearest(MapPoint(x, 3), 8),
                              std::back_inserter(hits));
        benchmark::DoNotOptimize(hits.data());
        x = x > 2000 ? 0 : x + 7;
    }
}
BENCHMARK(bm_room_search_near_point);

BENCHMARK_CAPTURE(bm_map_memory, published, MapperShape::Published)->Iterations(1);
BENCHMARK_CAPTURE(bm_map_memory, user_2_3m, MapperShape::User)->Iterations(1);

} // namespace
