// Importing an npm package with 50 dependencies from a loopback registry: cold (empty npm
// cache, at 0 and 50 ms a request), and warm (a new runtime over the filled cache).
#include "modules/specifier.hpp"
#include "runtime/drive.hpp"
#include "script_runtime/script_runtime.hpp"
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

constexpr int kDependencies = 50;

/// A registry with "bench-root", which imports 50 small packages.
struct BenchRegistry {
    tarvex_testing::NpmRegistryFixture registry;

    BenchRegistry() {
        std::string dependencies;
        std::string imports;
        std::string sum;
        for (int i = 0; i < kDependencies; ++i) {
            const std::string name = fmt::format("bench-dep-{}", i);
            publish(name, fmt::format("export const value = {};\n", i));
            dependencies += fmt::format(R"({}"{}":"^1.0.0")", i == 0 ? "" : ",", name);
            imports += fmt::format("import {{ value as v{} }} from '{}';\n", i, name);
            sum += fmt::format("{}v{}", i == 0 ? "" : " + ", i);
        }
        publish("bench-root", imports + "export const total = " + sum + ";\n",
                fmt::format(R"("dependencies":{{{}}})", dependencies));
        ::setenv("NPM_CONFIG_REGISTRY", registry.url().c_str(), 1);
    }
    ~BenchRegistry() { ::unsetenv("NPM_CONFIG_REGISTRY"); }

    void publish(const std::string& name, std::string code, const std::string& members = "") {
        registry.publish(name, "1.0.0",
                         tarvex_testing::package_files(
                             {{"package.json", fmt::format(R"({{"name":"{}","version":"1.0.0",)"
                                                           R"("type":"module","main":"index.js"}})",
                                                           name)},
                              {"index.js", std::move(code)}}),
                         {.members = members});
    }
};

/// Builds a runtime over `data_dir` and imports "bench-root" in it; false when that failed.
bool import_root(const fs::path& data_dir, const fs::path& scripts) {
    auto io = std::make_shared<boost::asio::io_context>();
    auto runtime = tarvex_script::script_runtime::build_script_runtime(
        tarvex_script::script_runtime::ScriptRuntimeOptions{
            .data_dir = data_dir,
            .async_runtime = io,
            .import_mode = tarvex_records::script_packages::ImportMode::Any});
    if (!runtime) return false;
    const fs::path file = scripts / "main.js";
    auto ran = tarvex_jsrt::runtime::run_main_module(
        *runtime->worker, *io, tarvex_jsrt::modules::file_url_from_path(file), std::nullopt, 60s);
    return ran.has_value();
}

void BM_NpmImportCold(benchmark::State& state) {
    BenchRegistry served;
    served.registry.server().set_latency(std::chrono::milliseconds(state.range(0)));
    tarvex_testing::TempDir home;
    const fs::path scripts = home.path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "main.js") << "import { total } from 'npm:bench-root';\n"
                                          "if (total !== 1225) throw new Error('wrong total');\n";
    int round = 0;
    for (auto _ : state) {
        const fs::path data = home.path() / fmt::format("data{}", round++);
        if (!import_root(data, scripts)) state.SkipWithError("import failed");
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

void BM_NpmImportWarm(benchmark::State& state) {
    BenchRegistry served;
    tarvex_testing::TempDir home;
    const fs::path scripts = home.path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "main.js") << "import { total } from 'npm:bench-root';\n"
                                          "if (total !== 1225) throw new Error('wrong total');\n";
    const fs::path data = home.path() / "data";
    if (!import_root(data, scripts)) {
        state.SkipWithError("first import failed");
        return;
    }
    const std::size_t requests = served.registry.requests().size();
    for (auto _ : state) {
        if (!import_root(data, scripts)) state.SkipWithError("import failed");
    }
    if (served.registry.requests().size() != requests) {
        state.SkipWithError("a warm import asked the registry");
    }
}
BENCHMARK(BM_NpmImportWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
