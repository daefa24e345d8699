// The ES module wrapper of a 1 MB CommonJS bundle: export analysis on the lexer's thread and
// the wrapper text, as an npm import of a bundled package pays it.
#include "module_loader/npm_loads.hpp"
#include "modules/specifier.hpp"
#include "npm_resolver/npm_resolver.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace modules = tarvex_jsrt::modules;

// A bundler's output: module functions in a table, and named exports assigned at the end.
std::string one_megabyte_bundle() {
    std::string source = "'use strict';\nconst modules = {};\n";
    int count = 0;
    // The size is checked before each module is added, so the source passes 1 MiB by less than one
    // module. Afterwards count is the number of modules, which bounds the export loop below.
    for (; source.size() < 1024 * 1024; ++count) {
        source += fmt::format(
            "modules[{0}] = function (module, exports, require) {{\n"
            "  const table{0} = [{0}, {0} * 2, {0} * 3].map((n) => n + 1);\n"
            "  function helper{0}(value) {{ return typeof value === 'string' ? value.trim() : "
            "String(value ?? table{0}[0]); }}\n"
            "  exports.run{0} = (input) => helper{0}(input) + '/' + table{0}.join(',');\n"
            "}};\n",
            count);
    }
    // Every tenth module gets a top-level export: run0, run10, run20 and so on. The exports inside
    // a module function is that function's own parameter, not the file's.
    for (int i = 0; i < count; i += 10) {
        source += fmt::format("exports.run{0} = (x) => modules[{0}];\n", i);
    }
    return source;
}

void BM_TranspileInjectCommonJsWrapper(benchmark::State& state) {
    tarvex_testing::TempDir home;
    auto resolver = tarvex_script::npm_resolver::create_npm_resolver(home.path());
    if (!resolver) {
        state.SkipWithError("no npm resolver");
        return;
    }
    const std::filesystem::path file = (*resolver)->cache_root() / "bundle" / "1.0.0" / "index.js";
    // An ofstream does not create missing folders, so they have to exist before the write.
    std::filesystem::create_directories(file.parent_path());
    const std::string bundle = one_megabyte_bundle();
    // The temporary stream closes at the end of this statement, so the whole bundle is on disk
    // before the loop starts.
    std::ofstream(file) << bundle;
    const modules::ModuleSource source{.code = bundle,
                                       .type = modules::ModuleType::JavaScript,
                                       .requested_url = modules::file_url_from_path(file),
                                       .found_url = std::nullopt};
    boost::asio::io_context io;
    for (auto _ : state) {
        // Fresh for each round: an empty optional means the coroutine has not finished, while a
        // held result can still be a failure. The lambda captures it by reference, so the round
        // waits for it to be set.
        std::optional<modules::LoadResult> wrapped;
        boost::asio::co_spawn(
            io,
            [&]() -> boost::asio::awaitable<void> {
                wrapped =
                    co_await tarvex_script::module_loader::wrap_commonjs(*resolver, file, source);
            },
            boost::asio::detached);
        // The order matters: wrapped is dereferenced only once the wait reports it set, and its
        // code is read only if loading succeeded. The name run990 is one of the top-level exports,
        // as 990 is a multiple of ten below the module count.
        if (!tarvex_testing::run_until(io, 60s, [&] { return wrapped.has_value(); }) || !*wrapped ||
            (*wrapped)->code.find("run990") == std::string::npos) {
            state.SkipWithError("the bundle was not wrapped with its exports");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bundle.size()));
}
// Wall time is used because work done on another thread would not show in this thread's CPU time.
BENCHMARK(BM_TranspileInjectCommonJsWrapper)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
