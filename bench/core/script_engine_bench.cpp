#include "api_entry.hpp"
#include "engine.hpp"
#include "fake_provider.hpp"
#include "script_packages/package_lock.hpp"
#include "support/run_loop_session.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace records = tarvex_records;
namespace script_engine = tarvex_engine;
using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::ScriptCall;
using tarvex_core::session::runtime::ScriptEngine;
using tarvex_records::terminal_text::SharedText;
using tarvex_script::module_loader::PackageRef;
using tarvex_script::testing::FakeProvider;

constexpr std::string_view kOwner = "bench";

std::string package_name(int index) { return fmt::format("p{:02}", index); }

// A session whose server folder holds `modules` JavaScript user modules, each starting a
// timer, and `packages` sandboxed packages, each in an isolate of its own, served from memory
// as from a warm package cache.
struct EngineSession {
    EngineSession(int modules, int packages) {
        session.state().home = home.path();
        session.state().server_name = SharedText("ice");
        const std::filesystem::path folder = home.path() / "ice" / "modules";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < modules; ++i) {
            std::ofstream(folder / fmt::format("m{:02}.js", i))
                << fmt::format("globalThis.m{0} = setTimeout(() => {{}}, 60000);\n", i);
        }
        std::vector<records::script_packages::LockedPackage> lock;
        for (int i = 0; i < packages; ++i) {
            const std::string name = package_name(i);
            lock.push_back({.specifier = fmt::format("tarvex://{}/{}", kOwner, name)});
            tarvex_script::package_provider::ProvidedPackage package{
                .owner = std::string(kOwner), .name = name, .version = "1.0.0"};
            package.modules = {{"index.js", "globalThis.ready = 1;\n"}};
            auto provider = std::make_shared<FakeProvider>();
            provider->add(std::move(package));
            providers.emplace(name, std::move(provider));
        }
        if (!records::script_packages::package_lock_save(home.path(), "ice", lock))
            packages_saved = false;
        config.provider_factory = [this](const std::optional<PackageRef>& package) {
            if (!package) return script_engine::IsolatePackages{.provider = main};
            auto found = providers.find(package->name);
            return script_engine::IsolatePackages{
                .provider = found == providers.end() ? nullptr : found->second};
        };
    }

    std::unique_ptr<ScriptEngine> build() {
        auto built = script_engine::build_session_engine(
            tarvex_core::session::runtime::script_session(session.state()), [] {}, config);
        if (!built) return nullptr;
        return std::move(*built);
    }

    tarvex_testing::TempDir home;
    tarvex_bench::RunLoopSession session;
    std::shared_ptr<FakeProvider> main = std::make_shared<FakeProvider>();
    std::map<std::string, std::shared_ptr<FakeProvider>> providers;
    bool packages_saved = true;
    script_engine::EngineConfig config{.entries = script_engine::api_entry_modules()};
};

records::automations::IsolateId package_isolate(int index) {
    return {records::automations::IsolateId::Package{
        SharedText(kOwner), SharedText(package_name(index)), SharedText("1.0.0")}};
}

// A whole engine build as a session start or reload does it, the previous engine dropped:
// `modules` user modules and `packages` sandboxed packages.
void bm_engine_build(benchmark::State& state) {
    EngineSession session(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!session.packages_saved) {
        state.SkipWithError("lock not saved");
        return;
    }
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
BENCHMARK(bm_engine_build)
    ->ArgNames({"modules", "packages"})
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({50, 5})
    ->Args({50, 30})
    ->Unit(benchmark::kMillisecond);

// Compiling 1,000 inline bodies as automations are added (arg 0), or running one compiled
// body per received line (arg 1).
void bm_inline_scripts(benchmark::State& state) {
    EngineSession session(0, 0);
    auto engine = session.build();
    const auto matches = std::make_shared<const std::vector<CallbackArgument>>(
        std::vector<CallbackArgument>{{"You hit the rat.", std::nullopt}});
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
BENCHMARK(bm_inline_scripts)->ArgName("run")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An engine poll beside `idle` package isolates that have nothing to do, with (busy 1) or
// without (busy 0) one package isolate that ran a body queuing a microtask just before: the
// idle isolates should add nothing to either.
void bm_engine_poll(benchmark::State& state) {
    const int idle = static_cast<int>(state.range(0));
    const bool busy = state.range(1) != 0;
    EngineSession session(0, idle + 1);
    auto engine = session.build();
    if (!engine) {
        state.SkipWithError("engine not built");
        return;
    }
    const records::automations::IsolateId worker = package_isolate(idle);
    auto body = engine->add_script(worker, "Promise.resolve().then(() => { globalThis.n = 1; })");
    if (!body) {
        state.SkipWithError("no busy isolate");
        return;
    }
    // The first poll runs every isolate once.
    benchmark::DoNotOptimize(engine->poll_event_loop());
    for (auto _ : state) {
        if (busy) benchmark::DoNotOptimize(engine->run_compiled_body({worker, *body, {}, 0}));
        benchmark::DoNotOptimize(engine->poll_event_loop());
    }
}
BENCHMARK(bm_engine_poll)
    ->ArgNames({"idle", "busy"})
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({0, 1})
    ->Args({50, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
