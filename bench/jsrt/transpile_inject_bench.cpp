// Transpiling TypeScript and TSX modules of 1, 10 and 100 KB with interop handle names
// written into their factory calls, on a warm compiler.
#include "testing/temp_dir.hpp"
#include "typescript/compiler.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

using tarvex_jsrt::typescript::Compiler;
using tarvex_jsrt::typescript::MediaType;
using tarvex_jsrt::typescript::SourceMapMode;
using tarvex_jsrt::typescript::TranspileRequest;

// Blocks of typed state with handles to name until the text reaches `bytes`; TSX blocks end
// with a view.
std::string module_of(std::size_t bytes, bool tsx) {
    std::string source = "import { createState, createEvent, on } from \"tarvex:core\";\n"
                         "import type { Line } from \"tarvex:core\";\n";
    // The size is checked between blocks, so the text ends at the first block boundary at or past
    // `bytes` and overshoots by less than one block.
    for (int block = 0; source.size() < bytes; ++block) {
        // The createState and createEvent calls carry no name here; the transpiler is expected to
        // add it from the constant, such as "gauge0".
        source += fmt::format(R"(
interface Gauge{0} {{ current: number; maximum: number; label?: string }}
export const gauge{0} = createState<Gauge{0}>({{ current: 0, maximum: 1 }});
export const changed{0} = createEvent<number>();
export function ratio{0}(value: Gauge{0}): number {{
    return value.current / Math.max(value.maximum, 1);
}}
on("line", (line: Line) => {{
    const match = /HP (\d+)\/(\d+)/.exec(line.text as string);
    if (match) changed{0}.emit(Number(match[1]));
}});
)",
                              block);
        // JSX is added only for TSX, because a plain .ts file cannot hold it.
        if (tsx) {
            source += fmt::format("export const View{0} = ({{ title }}: {{ title: string }}) => "
                                  "<column><text>{{title}}</text></column>;\n",
                                  block);
        }
    }
    return source;
}

// `tsx` decides the file name, the media type and the module text together, so the three agree.
void BM_TranspileInject(benchmark::State& state, bool tsx) {
    // Declared before the compiler, so the folder outlives it.
    const tarvex_testing::TempDir folder;
    auto compiler = Compiler::load(folder.path() / "compiler.v8cache");
    if (!compiler) {
        state.SkipWithError("compiler did not load");
        return;
    }
    const MediaType type = tsx ? MediaType::Tsx : MediaType::TypeScript;
    const TranspileRequest request{
        .file_name = tsx ? "file:///bench.tsx" : "file:///bench.ts",
        .source = module_of(static_cast<std::size_t>(state.range(0)) * 1024, tsx),
        .media_type = type,
        .source_maps = SourceMapMode::Separate};
    // Names must have gone in, or the figure is of plain transpiling.
    auto first = (*compiler)->transpile(request, type);
    // The source has createState<Gauge0>({ and the output must have createState("gauge0". Looking
    // at block 0 is enough, as even the 1 KB module contains it.
    if (!first || first->code.find("createState(\"gauge0\"") == std::string::npos) {
        state.SkipWithError("handle names were not injected");
        return;
    }
    // With the check above, four transpiles run before timing starts.
    for (int i = 0; i < 3; ++i)
        (void)(*compiler)->transpile(request, type);
    for (auto _ : state) {
        auto module = (*compiler)->transpile(request, type);
        if (!module) state.SkipWithError("transpile failed");
        benchmark::DoNotOptimize(module);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.source.size()));
}
// The argument is in units of 1,024 bytes: Arg(100) asks for at least 102,400 bytes of source.
BENCHMARK_CAPTURE(BM_TranspileInject, ts, false)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->ArgName("kb")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TranspileInject, tsx, true)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->ArgName("kb")
    ->Unit(benchmark::kMillisecond);

} // namespace
