#include "session/runtime/script_engine/ops/mapper/mapper_ops.hpp"

#include "backends/ephemeral_backend.hpp"
#include "map_generator/seeded_maps.hpp"
#include "mapper/area_import.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "runtime/runtime.hpp"
#include "session/runtime/script_engine/entry/entry_modules.hpp"
#include "session/runtime/script_engine/extensions.hpp"
#include "session/runtime/script_engine/ops/mapper/mapper_frame.hpp"
#include "session/runtime/script_engine/ops_state.hpp"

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

namespace engine = tarvex_core::session::runtime::script_engine;
using tarvex_jsrt::runtime::Extension;
using tarvex_jsrt::runtime::OpDecl;
using tarvex_jsrt::runtime::Runtime;
using tarvex_jsrt::runtime::RuntimeOptions;

constexpr std::uint32_t kSeed = 1219;
constexpr int kCallsPerScript = 1'000'000;

void refuse(const v8::FunctionCallbackInfo<v8::Value>&) {}

// The published game's map, in the mapper and in its session-tier store, so the writes the
// sync actor performs find their areas.
std::shared_ptr<tarvex_cloud::mapper::Mapper> published_mapper(boost::asio::io_context& io) {
    auto backend = std::make_shared<tarvex_cloud::backends::EphemeralBackend>();
    auto mapper = tarvex_cloud::mapper::mapper_new(backend, std::filesystem::temp_directory_path(),
                                                   tarvex_cloud::mapper::mapper_strand());
    std::vector<tarvex_cloud::map::AreaWithDetails> areas =
        tarvex_testing::maps::seeded_map(tarvex_testing::maps::published_game_shape(), kSeed);
    for (const auto& area : areas) {
        auto importing = backend->import_area(area);
        auto done = boost::asio::co_spawn(io, std::move(importing), boost::asio::use_future);
        io.restart();
        io.run();
        (void)done.get();
    }
    tarvex_cloud::mapper::mapper_install_areas(*mapper, areas);
    return mapper;
}

// The mapper extension with its real bodies and entry module, over `mapper`, and every grant.
std::unique_ptr<Runtime> mapper_runtime(boost::asio::io_context& io,
                                        std::shared_ptr<tarvex_cloud::mapper::Mapper> mapper) {
    std::vector<OpDecl> decls;
    for (std::string_view name : engine::tarvex_mapper_names())
        decls.push_back(OpDecl{std::string(name), &refuse, 0});
    engine::ops::mapper::bind_mapper_ops(decls);
    for (const char* name :
         {"op_tarvex_mapper_set_current_location", "op_tarvex_mapper_get_current_location"}) {
        decls.push_back(OpDecl{name, &refuse, 0});
    }
    const auto& entry = engine::entry::mapper_entry_module();
    Extension extension{
        .name = "tarvex_mapper",
        .ops = std::move(decls),
        .modules = {entry},
        .entry_module = entry.specifier,
        .initialise_state =
            [mapper](tarvex_jsrt::runtime::OpState& state) {
                state.put(engine::TarvexGrants{engine::all_grants()});
                engine::ops::mapper::mapper_op_state_init(state, mapper);
            },
    };
    auto made = Runtime::create(RuntimeOptions{.extensions = {extension}, .io = &io});
    return made ? std::move(*made) : nullptr;
}

// Runs `body` (with `area` and `room` in scope) a million times per iteration; reports the
// time of one call.
void run_calls(benchmark::State& state, std::string_view body) {
    boost::asio::io_context io;
    auto mapper = published_mapper(io);
    auto runtime = mapper_runtime(io, mapper);
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    const std::string setup = "globalThis.area = mapper.areas[0]; globalThis.room = "
                              "area.room(area.room_numbers[0]); 0";
    if (!runtime->execute_script("", setup)) {
        state.SkipWithError("no area");
        return;
    }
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
BENCHMARK(bm_mapper_set_room_title)->Unit(benchmark::kMillisecond)->Iterations(1);

void bm_mapper_find_room_by_external_id(benchmark::State& state) {
    run_calls(state, "sink += mapper.findRoomByExternalId('' + (1 + (i % 20000))) ? 1 : 0;");
}
BENCHMARK(bm_mapper_find_room_by_external_id)->Unit(benchmark::kMillisecond);

} // namespace
