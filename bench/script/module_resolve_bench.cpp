// Resolving module specifiers as a session's scripts write them: API modules, kind schemes,
// package imports, relative files and npm requirements, 1,000 a round.
#include "module_loader/script_module_loader.hpp"
#include "modules/specifier.hpp"
#include "npm_resolver/npm_resolver.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using tarvex_script::module_loader::ScriptModuleLoader;

std::vector<std::string> specifier_mix() {
    std::vector<std::string> mix;
    // Each pass adds ten specifiers, so 100 passes fill the list. Those carrying i are new each
    // time, while the others repeat, leaving 420 distinct strings in 1,000.
    for (int i = 0; mix.size() < 1000; ++i) {
        mix.push_back("tarvex:core");
        mix.push_back(i % 2 ? "tarvex:widgets" : "tarvex:params");
        mix.push_back(fmt::format("tarvex:state/alice/tools/gauge{}", i));
        mix.push_back(fmt::format("tarvex:events/bob/combat/round{}", i));
        mix.push_back(fmt::format("tarvex://alice/tools{}", i % 3 ? "" : "/lib/format.js"));
        mix.push_back(fmt::format("./lib/part{}.ts", i));
        mix.push_back(fmt::format("../shared/util{}.js", i));
        mix.push_back(fmt::format("npm:left-pad@^1.{}.0", i % 10));
        mix.push_back(fmt::format("npm:@scope/pkg@{}/lib/util", i % 4 + 1));
        mix.push_back("node:path");
    }
    // Keeps the round at exactly 1,000 if the number added per pass stops dividing it evenly.
    mix.resize(1000);
    return mix;
}

void BM_ModuleResolveMix(benchmark::State& state) {
    tarvex_testing::TempDir home;
    auto resolver = tarvex_script::npm_resolver::create_npm_resolver(home.path());
    if (!resolver) {
        state.SkipWithError("no npm resolver");
        return;
    }
    // Built once outside the loop, so later rounds give the same loader strings it has already
    // resolved.
    ScriptModuleLoader loader({.base_dir = home.path(),
                               .import_mode = tarvex_records::script_packages::ImportMode::Any,
                               .npm_resolver = std::move(*resolver)});
    const std::vector<std::string> mix = specifier_mix();
    // Relative specifiers start from this file's folder: ./lib/part5.ts lands in modules/lib,
    // ../shared/util5.js in shared beside modules. The benchmark creates none of these files.
    const std::string referrer =
        tarvex_jsrt::modules::file_url_from_path(home.path() / "modules" / "main.ts");
    for (auto _ : state) {
        for (const std::string& specifier : mix) {
            auto url =
                loader.resolve(specifier, referrer, tarvex_jsrt::modules::ResolutionKind::Import);
            if (!url) state.SkipWithError(("refused: " + specifier).c_str());
            benchmark::DoNotOptimize(url);
        }
    }
    // Items are single specifiers, while the reported time covers a round: 500 microseconds would
    // mean 500 nanoseconds each.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mix.size()));
}
BENCHMARK(BM_ModuleResolveMix)->Unit(benchmark::kMicrosecond);

} // namespace
