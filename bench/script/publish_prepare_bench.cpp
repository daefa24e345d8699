#include "packages/client/publish_checks.hpp"
#include "packages/client/publish_files.hpp"
#include "packages/client/publish_upload.hpp"
#include "script_runtime/declaration_generator.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// What a publish does on this machine before its first request, for a package of 500 files,
// 5 MB in all (120 TypeScript modules, JSON, images and sounds): the walk, the hashes, the
// version body and the declarations: cold with a compiler started for the run, and warm from
// the kept generator a publish from the package page uses.

namespace {

namespace client = tarvex_cloud::packages::client;
namespace fs = std::filesystem;

template <typename T> T run(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return future.get();
}

using Generated = tarvex_platform::Result<tarvex_script::script_runtime::GeneratedDeclarations>;

boost::asio::awaitable<tarvex_platform::Result<client::GeneratedTypings>>
typings_of(Generated generated) {
    if (!generated) co_return std::unexpected(std::move(generated.error()));
    co_return client::GeneratedTypings{.files = std::move(generated->files),
                                       .diagnostics = std::move(generated->diagnostics)};
}

// A compiler started for the one run, as a publish without a kept generator does.
boost::asio::awaitable<tarvex_platform::Result<client::GeneratedTypings>>
generate_cold(std::map<std::string, std::string> sources) {
    return typings_of(tarvex_script::script_runtime::generate_declarations(sources, {}));
}

// The kept generator a publish from the package page uses.
boost::asio::awaitable<tarvex_platform::Result<client::GeneratedTypings>>
generate_warm(std::map<std::string, std::string> sources) {
    static tarvex_script::script_runtime::WarmDeclarationGenerator generator;
    return typings_of(generator.generate(sources, {}));
}

// The package folder "big" under a home of its own, made once for the whole program.
const fs::path& package_home() {
    static const tarvex_testing::TempDir home;
    static const bool made = [] {
        const fs::path folder = home.path() / "ice" / "packages" / "big";
        const auto write = [&](const std::string& relative, const std::string& bytes) {
            fs::create_directories((folder / relative).parent_path());
            std::ofstream(folder / relative, std::ios::binary) << bytes;
        };
        write("tarvex.package.json", R"({"version":"1.0.0","entry":"index.ts"})");
        constexpr std::size_t kFiles = 500;
        constexpr std::size_t kBytes = 5 * 1024 * 1024;
        constexpr std::size_t kModules = 120;
        std::string index;
        for (std::size_t i = 0; i < kModules; ++i) {
            std::string module =
                fmt::format("export interface Row{0} {{ id: number; name: string }}\n"
                            "export function make{0}(id: number): Row{0} {{\n"
                            "    return {{ id, name: `row {0}` }};\n}}\n",
                            i);
            for (int line = 0; line < 40; ++line) {
                module += fmt::format("export const value{}_{} = {} * 2;\n", i, line, line);
            }
            write(fmt::format("src/m{}.ts", i), module);
            index += fmt::format("export * from \"./src/m{}\";\n", i);
        }
        write("index.ts", index);
        const std::size_t rest = kFiles - kModules - 2;
        const std::size_t each = (kBytes - kModules * 2000) / rest;
        for (std::size_t i = 0; i < rest; ++i) {
            std::string bytes(each, static_cast<char>(i * 31 + 7));
            switch (i % 3) {
            case 0:
                write(fmt::format("data/d{}.json", i),
                      fmt::format("{{\"n\":{},\"pad\":\"{}\"}}", i, std::string(each, 'j')));
                break;
            case 1:
                write(fmt::format("images/i{}.png", i), bytes);
                break;
            default:
                write(fmt::format("sounds/s{}.ogg", i), bytes);
                break;
            }
        }
        return true;
    }();
    static_cast<void>(made);
    return home.path();
}

void prepare_once(const client::TypingsGenerator& generate) {
    auto package = client::load_publishable_package(package_home(), "ice", "big");
    if (!package || !*package) std::abort();
    const auto& files = (*package)->files;
    auto modules =
        client::publish_modules(files, client::publish_entry_subpath((*package)->manifest));
    auto typings = run(client::add_generated_typings(generate, files, modules));
    if (typings.count == 0) std::abort();
    auto manifest = client::publish_manifest_value((*package)->manifest);
    if (!manifest) std::abort();
    client::VersionUpload upload{.package_id = "67e55044-10b1-426f-9247-000000000001",
                                 .version = "1.0.0",
                                 .manifest = std::move(*manifest),
                                 .modules = std::move(modules),
                                 .dependencies = {},
                                 .readme = std::nullopt};
    benchmark::DoNotOptimize(client::version_body(upload));
}

void bm_publish_prepare_cold(benchmark::State& bench) {
    static_cast<void>(package_home());
    for (auto _ : bench)
        prepare_once(generate_cold);
}
// Registered first, so its one run is the program's first compile.
BENCHMARK(bm_publish_prepare_cold)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The generator started once, before the measured runs, as opening the package page does.
void bm_publish_prepare(benchmark::State& bench) {
    prepare_once(generate_warm);
    for (auto _ : bench)
        prepare_once(generate_warm);
}
BENCHMARK(bm_publish_prepare)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
