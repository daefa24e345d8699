/*
 * Measures the mapper's scripting API as a script sees it, through a JavaScript runtime that holds
 * the mapper extension. Areas are generated or seeded, installed in a mapper, and reached by way
 * of a session whose channels nobody drains. Cheap calls are repeated in a loop inside one script;
 * exports and imports return promises and are settled by driving the event loop; searches run on
 * one large map that is built once and shared. Setup takes place before the timed loops, and a
 * setup failure is reported as a skipped benchmark.
 */
#include "api_ops/mapper/mapper_ops.hpp"

#include "api_ops/mapper/mapper_frame.hpp"
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "entry_modules/entry_modules.hpp"
#include "extensions.hpp"
#include "json/writer.hpp"
#include "map_generator/seeded_maps.hpp"
#include "mapper/area_import.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "mapper/path_search.hpp"
#include "ops_state.hpp"
#include "runtime/drive.hpp"
#include "runtime/runtime.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "storage/local_backend.hpp"
#include "support/generated_area.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>
#include <v8.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace engine = tarvex_engine;
using tarvex_jsrt::runtime::Extension;
using tarvex_jsrt::runtime::OpDecl;
using tarvex_jsrt::runtime::Runtime;
using tarvex_jsrt::runtime::RuntimeOptions;

// A fixed seed gives the same maps in each run, so figures from different runs compare.
constexpr std::uint32_t kSeed = 1219;
constexpr int kCallsPerScript = 1'000'000;

// Sets no return value, so a script that calls an op with this body gets `undefined`.
void refuse(const v8::FunctionCallbackInfo<v8::Value>&) {}

// Whether the areas are also written to storage: writes and exports need them there.
enum class Storage { LocalFiles, SnapshotOnly };

// `areas` in a mapper over a local store of its own (kept until the process ends).
std::shared_ptr<tarvex_maps::mapper::Mapper>
mapper_over(boost::asio::io_context& io,
            const std::vector<tarvex_cloud::map::AreaWithDetails>& areas,
            Storage storage = Storage::LocalFiles) {
    // Static, so that each mapper's folder outlives the function; a local `TempDir` would be gone
    // while the mapper still held paths into it. Each call adds a store of its own.
    static std::vector<std::unique_ptr<tarvex_testing::TempDir>> stores;
    stores.push_back(std::make_unique<tarvex_testing::TempDir>());
    auto backend = std::make_shared<tarvex_maps::storage::LocalBackend>(stores.back()->path());
    auto mapper = tarvex_maps::mapper::mapper_new(backend, stores.back()->path() / "cache",
                                                  tarvex_maps::mapper::mapper_strand());
    for (const auto& area : storage == Storage::LocalFiles ? areas : decltype(areas){}) {
        auto importing = backend->import_area(area);
        auto done = boost::asio::co_spawn(io, std::move(importing), boost::asio::use_future);
        // The previous `run()` left the context stopped when it ran out of work. Without the
        // restart, the next `run()` would return at once and `get()` would wait for an import that
        // nobody drives.
        io.restart();
        io.run();
        (void)done.get();
    }
    // Done in both storage modes, so lookups and searches find the areas even when no file was
    // written.
    tarvex_maps::mapper::mapper_install_areas(*mapper, areas);
    return mapper;
}

std::shared_ptr<tarvex_maps::mapper::Mapper> published_mapper(boost::asio::io_context& io) {
    return mapper_over(io, tarvex_testing::services::seeded_map(
                               tarvex_testing::services::published_game_shape(), kSeed));
}

// The session whose queue the ops write their actions to (a route tells which area it used);
// nothing reads them.
struct MapperBenchSession {
    // `home` is already constructed when this body runs, so its path can go into the state. The
    // state is an `optional` because it can only be built once the channels exist, and it then
    // owns both ends of the runtime channel.
    explicit MapperBenchSession(boost::asio::io_context& io) {
        namespace channel = tarvex_platform::channel;
        auto [output_tx, output_receiver] =
            channel::make_bounded<tarvex_core::session::runtime::SessionOutput>(64);
        auto [runtime_tx, runtime_rx] =
            channel::make_unbounded<tarvex_core::session::runtime::RuntimeAction>();
        output_rx.emplace(std::move(output_receiver));
        state.emplace(tarvex_core::session::runtime::SessionRuntimeState{
            .id = 1,
            .server_name = tarvex_records::terminal_text::SharedText("bench"),
            .home = home.path(),
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .output_tx = std::move(output_tx),
            .executor = io.get_executor(),
        });
    }

    tarvex_testing::TempDir home;
    // Held so that the output channel keeps a receiving end for as long as the session lives.
    std::optional<
        tarvex_platform::channel::MpscReceiver<tarvex_core::session::runtime::SessionOutput>>
        output_rx;
    std::optional<tarvex_core::session::runtime::SessionRuntimeState> state;
};

// The mapper extension with its real bodies and entry module, over `mapper`, and every grant.
std::unique_ptr<Runtime> mapper_runtime(boost::asio::io_context& io,
                                        std::shared_ptr<tarvex_maps::mapper::Mapper> mapper,
                                        MapperBenchSession& session) {
    // Each op name starts with the empty body, and `bind_mapper_ops` then works on the whole list.
    // An op that it does not bind would keep `refuse`.
    std::vector<OpDecl> decls;
    for (std::string_view name : engine::tarvex_mapper_names())
        decls.push_back(OpDecl{std::string(name), &refuse, 0});
    engine::api_ops::mapper::bind_mapper_ops(decls);
    // Added after the binding, so these two keep the empty body.
    for (const char* name :
         {"op_tarvex_mapper_set_current_location", "op_tarvex_mapper_get_current_location"}) {
        decls.push_back(OpDecl{name, &refuse, 0});
    }
    const auto& entry = engine::entry_modules::mapper_entry_module();
    Extension extension{
        .name = "tarvex_mapper",
        .ops = std::move(decls),
        .modules = {entry},
        .entry_module = entry.specifier,
        .initialise_state =
            [mapper, &session](tarvex_jsrt::runtime::OpState& state) {
                // The lambda shares ownership of the mapper but holds the session by reference.
                // The session must therefore be declared before the runtime and outlive it, as the
                // callers here arrange.
                state.put(engine::TarvexGrants{engine::all_grants()});
                state.put(engine::OpsScriptSession{
                    std::make_shared<const tarvex_core::session::runtime::ScriptSession>(
                        tarvex_core::session::runtime::script_session(*session.state))});
                engine::api_ops::mapper::mapper_op_state_init(state, mapper);
            },
    };
    // A failed creation becomes a null pointer, which callers must test before their first script.
    auto made = Runtime::create(RuntimeOptions{.extensions = {extension}, .io = &io});
    return made ? std::move(*made) : nullptr;
}

// Runs `body` (with `area` and `room` in scope) a million times per iteration; reports the
// time of one call.
void run_calls(benchmark::State& state, std::string_view body) {
    boost::asio::io_context io;
    auto mapper = published_mapper(io);
    MapperBenchSession session(io);
    auto runtime = mapper_runtime(io, mapper, session);
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    // Stored on `globalThis` so that later scripts can see them. The final 0 makes the script's
    // result a plain number instead of the room object.
    const std::string setup = "globalThis.area = mapper.areas[0]; globalThis.room = "
                              "area.room(area.room_numbers[0]); 0";
    if (!runtime->execute_script("", setup)) {
        state.SkipWithError("no area");
        return;
    }
    // The loop runs inside one script, so entering the engine is spread over a million calls. The
    // outer block keeps `sink` local: a top-level `let` would be declared twice when the same
    // source runs again, and that is a syntax error. `body` may use `i`, `sink`, `area` and
    // `room`.
    const std::string loop = fmt::format(
        "{{ let sink = 0; for (let i = 0; i < {}; ++i) {{ {} }} sink }}", kCallsPerScript, body);
    for (auto _ : state) {
        auto result = runtime->execute_script("", loop);
        if (!result) {
            state.SkipWithError("script failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    // A rate of calls, inverted, gives seconds per call: one iteration of 50 ms over 1,000,000
    // calls shows as 50 ns.
    state.counters["seconds_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerScript,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void bm_mapper_room_x(benchmark::State& state) { run_calls(state, "sink += room.x;"); }
BENCHMARK(bm_mapper_room_x)->Unit(benchmark::kMillisecond);

void bm_mapper_room_has_tag(benchmark::State& state) {
    run_calls(state, "sink += room.hasTag('inn') ? 1 : 0;");
}
BENCHMARK(bm_mapper_room_has_tag)->Unit(benchmark::kMillisecond);

void bm_mapper_set_room_title(benchmark::State& state) {
    run_calls(state, "mapper.setRoomTitle(area, room, 'Hall');");
}
// One iteration is already a million title writes, all to the same room with the same text.
BENCHMARK(bm_mapper_set_room_title)->Unit(benchmark::kMillisecond)->Iterations(1);

void bm_mapper_find_room_by_external_id(benchmark::State& state) {
    // The ids run from '1' to '20000' and then repeat, so each is asked for 50 times in an
    // iteration. `'' +` turns the number into the string the lookup takes.
    run_calls(state, "sink += mapper.findRoomByExternalId('' + (1 + (i % 20000))) ? 1 : 0;");
}
BENCHMARK(bm_mapper_find_room_by_external_id)->Unit(benchmark::kMillisecond);

// A promise-returning `expression`, awaited by driving the runtime's loop to its end; the
// rejection's text, or empty when it settled with a value.
std::string settle(Runtime& runtime, boost::asio::io_context& io, std::string_view expression) {
    // `failure` starts as 'pending', so a promise that never settles is reported as a failure and
    // not taken for success. The value stays in `globalThis.result` for the caller, until the next
    // call replaces it. An expression that throws before it yields a promise ends as "script
    // error".
    const std::string code = "globalThis.failure = 'pending'; Promise.resolve(" +
                             std::string(expression) +
                             ").then((v) => { globalThis.result = v; globalThis.failure = ''; }, "
                             "(e) => { globalThis.failure = String(e); }); 0";
    if (!runtime.execute_script("", code)) return "script error";
    // An earlier drive may have left the context stopped, and a stopped context runs no handlers.
    io.restart();
    if (!tarvex_jsrt::runtime::run_event_loop(runtime, io, std::chrono::minutes(5)))
        return "loop error";
    return runtime.execute_script("", "failure").value_or("script error");
}

// Export and import of one 50,000-room area through the scripting API.
void bm_area_export(benchmark::State& state) {
    boost::asio::io_context io;
    // Uses the default storage mode, because the export needs the area in the local store.
    auto mapper = mapper_over(io, {tarvex_bench::generated_area(50'000)});
    MapperBenchSession session(io);
    auto runtime = mapper_runtime(io, mapper, session);
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    for (auto _ : state) {
        if (const std::string failed = settle(*runtime, io, "mapper.exportArea([0, 0])");
            !failed.empty()) {
            state.SkipWithError(failed.c_str());
            return;
        }
    }
}
BENCHMARK(bm_area_export)->Unit(benchmark::kMillisecond);

void bm_area_import(benchmark::State& state) {
    boost::asio::io_context io;
    auto mapper = mapper_over(io, {tarvex_bench::generated_area(50'000)});
    MapperBenchSession session(io);
    auto runtime = mapper_runtime(io, mapper, session);
    // The order matters: the runtime is tested before it is used, and the export must settle
    // before `result` exists. It is copied to `exported` because each later `settle` overwrites
    // `result`.
    if (!runtime || !settle(*runtime, io, "mapper.exportArea([0, 0])").empty() ||
        !runtime->execute_script("", "globalThis.exported = result; 0")) {
        state.SkipWithError("no exported area");
        return;
    }
    for (auto _ : state) {
        if (const std::string failed = settle(*runtime, io, "mapper.importArea(exported)");
            !failed.empty()) {
            state.SkipWithError(failed.c_str());
            return;
        }
    }
}
BENCHMARK(bm_area_import)->Unit(benchmark::kMillisecond);

// `text` as a script string literal (JSON's is one).
std::string js_literal(std::string_view text) {
    // Quotes, backslashes and line breaks in a room's text are escaped, so they cannot end the
    // literal early. If the writer fails, an empty literal keeps the script well formed.
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    writer.write_string(text);
    return std::move(writer).finish().value_or("\"\"");
}

// The searches on the 2.3-million-room map, whose own costs the mapper benchmarks give.
struct BigMap {
    // The order of the members counts: `session` is built from `io`, and destruction in reverse
    // drops the runtime before the mapper, session and context it works with.
    boost::asio::io_context io;
    MapperBenchSession session{io};
    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper;
    std::unique_ptr<Runtime> runtime;
};

// Built on the first call and shared by the benchmarks that search it, so only the first one waits
// for it. Only the mapper is tested here: a runtime that failed to build is not tried again, and
// callers check for null.
BigMap& big_map() {
    static BigMap map;
    if (!map.mapper) {
        map.mapper = mapper_over(
            map.io,
            tarvex_testing::services::seeded_map(tarvex_testing::services::user_map_shape(), kSeed),
            Storage::SnapshotOnly);
        map.runtime = mapper_runtime(map.io, map.mapper, map.session);
    }
    return map;
}

void bm_mapper_list_rooms_by_text(benchmark::State& state) {
    BigMap& map = big_map();
    // The snapshot is kept in a local so that the reference to its first room stays valid. The
    // first area must have at least one room.
    const auto snapshot = map.mapper->snapshot();
    const auto& first = snapshot->areas.begin()->second->rooms.front();
    const std::string setup =
        fmt::format("globalThis.title = {}; globalThis.description = {}; 0",
                    js_literal(first->title()), js_literal(first->description()));
    if (!map.runtime || !map.runtime->execute_script("", setup)) {
        state.SkipWithError("runtime not built");
        return;
    }
    for (auto _ : state) {
        // One search per script run, so compiling and entering the script are part of the time.
        // `.length` makes the result a number instead of the list of rooms.
        auto found = map.runtime->execute_script(
            "", "mapper.listRoomsByTitleAndDescription(title, description).length");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(bm_mapper_list_rooms_by_text)->Unit(benchmark::kMicrosecond);

// A route of at least 500 steps: the start room of the first area to the farthest room of
// its area that a route reaches, found once before timing.
void bm_mapper_path_500(benchmark::State& state) {
    BigMap& map = big_map();
    const auto snapshot = map.mapper->snapshot();
    std::optional<std::pair<tarvex_cloud::map::RoomKey, tarvex_cloud::map::RoomKey>> ends;
    for (const auto& [id, index] : snapshot->areas) {
        // Smaller areas are passed over without a search, which keeps the setup from trying many
        // short routes.
        if (index->rooms.size() < 5000) continue;
        const tarvex_cloud::map::RoomKey start{id, index->rooms.front()->room_number};
        // Goes backwards from the last room and stops at the first one whose route has 500 steps
        // or more; rooms that cannot be reached are skipped.
        for (auto room = index->rooms.rbegin(); room != index->rooms.rend() && !ends; ++room) {
            const tarvex_cloud::map::RoomKey target{id, (*room)->room_number};
            const auto route = tarvex_maps::mapper::mapper_find_path(*snapshot, start, target);
            if (route && route->size() >= 500) ends.emplace(start, target);
        }
        if (ends) break;
    }
    if (!ends || !map.runtime) {
        state.SkipWithError("no 500-step route");
        return;
    }
    // Packs the 16 id bytes into two 64-bit halves, highest byte first. If the last two bytes are
    // 1 and 2 and the rest are zero, the result is `[0n, 258n]`. The `n` suffix makes them
    // BigInts, since a JavaScript number cannot hold every 64-bit value exactly.
    const auto pair = [](const tarvex_cloud::map::AreaId& id) {
        std::uint64_t hi = 0;
        std::uint64_t lo = 0;
        for (int i = 0; i < 8; ++i) {
            hi = (hi << 8) | id.bytes[i];
            lo = (lo << 8) | id.bytes[8 + i];
        }
        return fmt::format("[{}n, {}n]", hi, lo);
    };
    const std::string call =
        fmt::format("mapper.getPathBetweenRooms({}, {}, {}, {}).length", pair(ends->first.area_id),
                    ends->first.room_number, pair(ends->second.area_id), ends->second.room_number);
    for (auto _ : state) {
        auto steps = map.runtime->execute_script("", call);
        benchmark::DoNotOptimize(steps);
    }
}
BENCHMARK(bm_mapper_path_500)->Unit(benchmark::kMillisecond);

void bm_mapper_areas(benchmark::State& state) {
    boost::asio::io_context io;
    auto mapper = published_mapper(io);
    MapperBenchSession session(io);
    auto runtime = mapper_runtime(io, mapper, session);
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    for (auto _ : state) {
        // A single property read per script run, so the time also includes the entry into the
        // engine, unlike the figures from `run_calls`.
        auto count = runtime->execute_script("", "mapper.areas.length");
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(bm_mapper_areas)->Unit(benchmark::kMicrosecond);

} // namespace
