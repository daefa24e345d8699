#include "session/runtime/script_engine/engine.hpp"
#include "session/runtime/script_engine/interim_entry.hpp"
#include "support/run_loop_session.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace script_engine = tarvex_core::session::runtime::script_engine;
using tarvex_core::session::runtime::ScriptCall;
using tarvex_core::session::runtime::ScriptEngine;

// A session whose server folder holds `modules` JavaScript user modules, each starting a timer.
struct EngineSession {
    explicit EngineSession(int modules) {
        session.state().home = home.path();
        session.state().server_name = tarvex_core::session::SharedText("ice");
        const std::filesystem::path folder = home.path() / "ice" / "modules";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < modules; ++i) {
            std::ofstream(folder / fmt::format("m{:02}.js", i))
                << fmt::format("globalThis.m{0} = setTimeout(() => {{}}, 60000);\n", i);
        }
    }

    std::unique_ptr<ScriptEngine> build() {
        auto built = script_engine::build_session_engine(
            session.state(), [] {}, config);
        if (!built) return nullptr;
        return std::move(*built);
    }

    tarvex_testing::TempDir home;
    tarvex_bench::RunLoopSession session;
    script_engine::EngineConfig config{.entries = script_engine::interim_entry_modules()};
};

// A whole engine build, as a session start or reload does it, with warm caches.
void bm_engine_build(benchmark::State& state) {
    EngineSession session(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto engine = session.build();
        if (!engine) {
            state.SkipWithError("engine not built");
            return;
        }
        benchmark::DoNotOptimize(engine.get());
        std::ignore = session.session.state().output.take_pending();
    }
}
BENCHMARK(bm_engine_build)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond);

// Compiling inline bodies as automations are added, then running one per received line.
void bm_inline_scripts(benchmark::State& state) {
    EngineSession session(0);
    auto engine = session.build();
    const auto matches =
        std::make_shared<const std::vector<tarvex_core::session::runtime::CallbackArgument>>(
            std::vector<tarvex_core::session::runtime::CallbackArgument>{
                {"You hit the rat.", std::nullopt}});
    if (state.range(0) == 0) {
        for (auto _ : state) {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(
                    engine->add_script({}, fmt::format("matches[0].length + {}", i)));
        }
        return;
    }
    auto body = engine->add_script({}, "matches[0].length > 3 ? undefined : 'flee'");
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->run_compiled_body(ScriptCall{{}, *body, matches, 0}));
}
BENCHMARK(bm_inline_scripts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An engine poll with nothing woken: what every idle run-loop turn costs.
void bm_engine_poll_idle(benchmark::State& state) {
    EngineSession session(50);
    auto engine = session.build();
    benchmark::DoNotOptimize(engine->poll_event_loop());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->poll_event_loop());
}
BENCHMARK(bm_engine_poll_idle);

} // namespace
