// Importing the npm packages scripts use from a loopback registry: 39 imported packages with
// their dependencies, 55 in all and 115 MB unpacked (a seeded set of that shape), cold (an
// empty npm cache, at 0 and 50 ms a request) and warm (a second session on the same home: the
// session's engine built as a session builds it, its user module importing the set).
#include "api_entry.hpp"
#include "engine.hpp"
#include "event_loop/script_error.hpp"
#include "modules/specifier.hpp"
#include "runtime/drive.hpp"
#include "script_runtime/script_runtime.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "support/run_loop_session.hpp"
#include "support/script_tooling.hpp"
#include "testing/npm_package_set.hpp"
#include "testing/npm_registry.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/// The registry with the seeded set, and a script importing it.
struct BenchRegistry {
    tarvex_testing::NpmRegistryFixture registry;
    tarvex_testing::NpmPackageSet set = tarvex_testing::publish_npm_package_set(registry, {});

    BenchRegistry() { ::setenv("NPM_CONFIG_REGISTRY", registry.url().c_str(), 1); }
    ~BenchRegistry() { ::unsetenv("NPM_CONFIG_REGISTRY"); }

    void write_main(const fs::path& scripts) const {
        fs::create_directories(scripts);
        std::ofstream(scripts / "main.js") << set.main_module;
    }
};

// Published once for every benchmark of the run: the set takes seconds to pack.
BenchRegistry& served() {
    static BenchRegistry registry;
    return registry;
}

/// Builds a runtime over `data_dir` and runs the script importing the set; false when that
/// failed.
bool import_root(const fs::path& data_dir, const fs::path& scripts) {
    auto io = std::make_shared<boost::asio::io_context>();
    auto runtime = tarvex_script::script_runtime::build_script_runtime(
        tarvex_script::script_runtime::ScriptRuntimeOptions{
            .data_dir = data_dir,
            .async_runtime = io,
            .import_mode = tarvex_records::script_packages::ImportMode::Any});
    if (!runtime) {
        fmt::print(stderr, "no runtime: {}\n", runtime.error().full_text());
        return false;
    }
    const fs::path file = scripts / "main.js";
    auto ran = tarvex_jsrt::runtime::run_main_module(
        *runtime->worker, *io, tarvex_jsrt::modules::file_url_from_path(file), std::nullopt, 60s);
    if (!ran) {
        fmt::print(stderr, "the import failed: {}\n",
                   tarvex_jsrt::event_loop::display_text(ran.error().error));
    }
    return ran.has_value();
}

void BM_NpmImportCold(benchmark::State& state) {
    served().registry.server().set_latency(std::chrono::milliseconds(state.range(0)));
    tarvex_testing::TempDir home;
    const fs::path scripts = home.path() / "scripts";
    served().write_main(scripts);
    int round = 0;
    for (auto _ : state) {
        const fs::path data = home.path() / fmt::format("data{}", round++);
        if (!import_root(data, scripts)) {
            state.SkipWithError("import failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(data);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NpmImportCold)
    ->Arg(0)
    ->Arg(50)
    ->ArgName("latency_ms")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

/// Starts a session's scripts on `home` as the program does (the engine with its entry modules,
/// the server's modules folder holding the script that imports the set); true when every
/// package gave its value.
bool start_session(const fs::path& home) {
    tarvex_bench::RunLoopSession session;
    auto& state = session.state();
    state.home = home;
    state.server_name = tarvex_records::terminal_text::SharedText("ice");
    state.automations = tarvex_core::session::runtime::automation::make_registry_runner(state);
    tarvex_engine::EngineConfig config;
    config.entries = tarvex_engine::api_entry_modules();
    config.tooling = tarvex_bench::script_tooling();
    auto built = tarvex_engine::build_session_engine(
        tarvex_core::session::runtime::script_session(state), [] {}, config);
    if (!built) {
        fmt::print(stderr, "no engine: {}\n", built.error().full_text());
        return false;
    }
    const tarvex_records::automations::IsolateId main{};
    auto body = (*built)->add_script(main, "String(globalThis.importedAll === true)");
    if (!body) return false;
    auto ran = (*built)->run_compiled_body({main, *body, {}, 0});
    using tarvex_core::session::runtime::ScriptCallEnd;
    const auto* text = ran ? std::get_if<ScriptCallEnd::ReturnedText>(&ran->value) : nullptr;
    if (!text || text->text != "true") {
        fmt::print(stderr, "the session's import did not finish\n");
        return false;
    }
    return true;
}

void BM_NpmImportWarm(benchmark::State& state) {
    served().registry.server().set_latency(std::chrono::milliseconds(0));
    tarvex_testing::TempDir home;
    const fs::path modules = home.path() / "ice" / "modules";
    fs::create_directories(modules);
    std::ofstream(modules / "main.js")
        << served().set.main_module << "globalThis.importedAll = true;\n";
    if (!start_session(home.path())) {
        state.SkipWithError("the first session failed");
        return;
    }
    const std::size_t requests = served().registry.requests().size();
    for (auto _ : state) {
        if (!start_session(home.path())) {
            state.SkipWithError("a warm session failed");
            break;
        }
    }
    if (served().registry.requests().size() != requests) {
        state.SkipWithError("a warm session asked the registry");
    }
}
BENCHMARK(BM_NpmImportWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
