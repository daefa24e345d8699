/*
 * Times start-up, loading and transpiling in the TypeScript compiler on one generated TSX module,
 * both through Tooling, which answers with a future, and directly on Compiler. The folder on disk
 * carries state from one run to the next: a first, untimed load or transpile leaves a code cache
 * or a cached module there, and the timed part then starts from what it finds. Untimed set-up and
 * teardown inside a loop sit between PauseTiming and ResumeTiming. A set-up step that fails marks
 * the state as skipped, and the library then reports an error instead of a figure.
 */
#include "typescript/compiler.hpp"
#include "typescript/tooling.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using tarvex_jsrt::typescript::CodeCacheUse;
using tarvex_jsrt::typescript::Compiler;
using tarvex_jsrt::typescript::MediaType;
using tarvex_jsrt::typescript::SourceMapMode;
using tarvex_jsrt::typescript::Tooling;
using tarvex_jsrt::typescript::TranspileRequest;

// Bounds the wait in start_and_transpile, so tooling that never answers ends as a reported error
// and not as a run that hangs.
constexpr std::chrono::seconds kDeadline{120};

// A script module of the kind users write: typed state, an enum, a class, generics, async
// handlers and a JSX view; 30 lines a block, ten blocks with their own names.
std::string three_hundred_line_module() {
    // The imports stay outside the loop, since repeating them in each block would declare the same
    // names again.
    std::string source = "import { send, on } from \"tarvex:core\";\n"
                         "import type { Line } from \"tarvex:core\";\n";
    for (int block = 0; block < 10; ++block) {
        // fmt turns {0} into the block number and the doubled braces into single ones, so block 3
        // begins its enum as "export enum Mode3 { Idle". The raw string keeps the backslashes of
        // the regular expression as they are. Any brace added to this text must be doubled too, or
        // fmt takes it for a replacement field.
        source += fmt::format(R"(
/** Tracks the state of gauge {0}. */
export enum Mode{0} {{ Idle, Fighting = "fighting", Resting = "resting" }}
interface Gauge{0} {{ current: number; maximum: number; label?: string }}
type Update{0} = Partial<Gauge{0}> & {{ mode: Mode{0} }};
export class Tracker{0}<T extends Gauge{0}> {{
    #history: T[] = [];
    constructor(private readonly name: string, protected limit = 50) {{}}
    push(value: T): void {{
        this.#history.push(value);
        if (this.#history.length > this.limit) this.#history.shift();
    }}
    get ratio(): number {{
        const last = this.#history.at(-1);
        return last ? last.current / Math.max(last.maximum, 1) : 0;
    }}
}}
const tracker{0} = new Tracker{0}<Gauge{0}>("gauge{0}");
export async function handle{0}(line: Line, update: Update{0}): Promise<boolean> {{
    const match = /HP (\d+)\/(\d+)/.exec(line.text as string);
    if (!match) return false;
    tracker{0}.push({{ current: Number(match[1]), maximum: Number(match[2]) }});
    if (update.mode === Mode{0}.Fighting && tracker{0}.ratio < 0.3) await send("flee");
    return true;
}}
export function View{0}({{ title }}: {{ title: string }}) {{
    return <column id="gauge{0}"><text>{{title}}</text><progress value={{tracker{0}.ratio}} /></column>;
}}
on("line", (line: Line) => handle{0}(line, {{ mode: Mode{0}.Idle }}));
)",
                              block);
    }
    return source;
}

// Makes a new, uniquely named folder under the system's temporary directory and returns its path.
// The caller has to delete it. Failure aborts the program, as there is no benchmark state here to
// report it through.
std::filesystem::path fresh_folder() {
    // mkdtemp needs the name to end in six X characters and overwrites them in place, which is why
    // this is a mutable string and why the same string is returned afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// Starts the tooling on `folder` and waits for the first transpile of the module.
void start_and_transpile(const std::filesystem::path& folder, const std::string& source,
                         benchmark::State& state) {
    // The tooling is local, so it is released when this function returns. Callers that time the
    // whole call therefore time that release along with the start and the transpile.
    auto tooling = Tooling::start({.cache_folder = folder});
    if (!tooling) {
        state.SkipWithError("tooling did not start");
        return;
    }
    // No media type is given here, unlike in the benchmarks that call Compiler directly and pass
    // Tsx.
    auto answer = (*tooling)->transpile(TranspileRequest{.file_name = "file:///bench.tsx",
                                                         .source = source,
                                                         .media_type = std::nullopt,
                                                         .source_maps = SourceMapMode::Separate});
    // The order matters: after a timeout the left side is already true, so get(), which would
    // block without a limit, is not called.
    if (answer.wait_for(kDeadline) != std::future_status::ready || !answer.get()) {
        state.SkipWithError("transpile failed");
    }
}

// Empty cache folder: the compiler compiles from source, warms up and writes its code cache.
void bm_tooling_cold_start_without_code_cache(benchmark::State& state) {
    // Built once before the loop, so generating the text is not part of the measured time.
    const std::string source = three_hundred_line_module();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs its own empty folder, because the run before has left its caches in
        // the old one and would turn this into a warm start.
        const std::filesystem::path folder = fresh_folder();
        state.ResumeTiming();
        start_and_transpile(folder, source, state);
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
// Iterations(3) fixes the count, where the library would otherwise choose one by running the
// benchmark repeatedly.
BENCHMARK(bm_tooling_cold_start_without_code_cache)->Unit(benchmark::kMillisecond)->Iterations(3);

// A folder holding only the compiler's code cache: the module itself is not cached.
void bm_tooling_cold_start_with_code_cache(benchmark::State& state) {
    const std::string source = three_hundred_line_module();
    const std::filesystem::path primed = fresh_folder();
    // An untimed run that makes the tooling write the code cache copied below. If it fails, the
    // state is already marked as skipped and the loop body does not run, so copy_file is not
    // reached without a source file.
    start_and_transpile(primed, source, state);
    const std::filesystem::path code_cache = primed / "typescript" / "compiler.v8cache";
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder = fresh_folder();
        // copy_file does not create parent folders, so this has to come first. Only the one file
        // is copied, because taking the whole primed folder would bring the cached module along
        // and the transpile would no longer be measured.
        std::filesystem::create_directories(folder / "typescript");
        std::filesystem::copy_file(code_cache, folder / "typescript" / "compiler.v8cache");
        state.ResumeTiming();
        start_and_transpile(folder, source, state);
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(primed);
}
BENCHMARK(bm_tooling_cold_start_with_code_cache)->Unit(benchmark::kMillisecond)->Iterations(5);

// Loading alone, from a code cache: the part of a cold start before the first transpile.
void bm_compiler_load_with_code_cache(benchmark::State& state) {
    const std::filesystem::path folder = fresh_folder();
    const std::filesystem::path code_cache = folder / "compiler.v8cache";
    // This first load, untimed, leaves the code cache that the loop's loads must find. The
    // compiler it returns is dropped at once.
    if (!Compiler::load(code_cache)) {
        state.SkipWithError("compiler did not load");
        return;
    }
    for (auto _ : state) {
        auto compiler = Compiler::load(code_cache);
        // A load that succeeds without accepting the cache counts as an error too, since its time
        // would be that of compiling from source.
        if (!compiler || (*compiler)->code_cache_use() != CodeCacheUse::Accepted) {
            state.SkipWithError("the code cache was not used");
        }
        // Releasing the compiler is kept out of the load time.
        state.PauseTiming();
        compiler->reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(bm_compiler_load_with_code_cache)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first transpile after loading from a code cache: functions the cache lacks compile now.
void bm_compiler_first_transpile_after_load(benchmark::State& state, bool warm_up) {
    // With `warm_up` false the first transpile runs straight after the load; with it true,
    // warm_up() runs in between, untimed. The difference between the two figures is what warming
    // up saves the first module.
    const std::filesystem::path folder = fresh_folder();
    const std::filesystem::path code_cache = folder / "compiler.v8cache";
    const TranspileRequest request{.file_name = "file:///bench.tsx",
                                   .source = three_hundred_line_module(),
                                   .media_type = MediaType::Tsx,
                                   .source_maps = SourceMapMode::Separate};
    if (!Compiler::load(code_cache)) {
        state.SkipWithError("compiler did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new compiler per iteration, since only its first transpile is of interest. Load and
        // warm-up both happen while the clock is paused.
        auto compiler = Compiler::load(code_cache);
        if (compiler && warm_up) (*compiler)->warm_up();
        state.ResumeTiming();
        if (!compiler || !(*compiler)->transpile(request, MediaType::Tsx)) {
            state.SkipWithError("transpile failed");
        }
        state.PauseTiming();
        compiler->reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
// The two captures appear under the names cold and after_warm_up. Cold refers to the missing
// warm-up only, as both load with the code cache in place.
BENCHMARK_CAPTURE(bm_compiler_first_transpile_after_load, cold, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(bm_compiler_first_transpile_after_load, after_warm_up, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The compiler alone, loaded and warmed up: what each uncached module costs.
void bm_compiler_transpile_warm(benchmark::State& state) {
    const std::filesystem::path folder = fresh_folder();
    auto compiler = Compiler::load(folder / "compiler.v8cache");
    if (!compiler) {
        state.SkipWithError("compiler did not load");
        return;
    }
    const TranspileRequest request{.file_name = "file:///bench.tsx",
                                   .source = three_hundred_line_module(),
                                   .media_type = MediaType::Tsx,
                                   .source_maps = SourceMapMode::Separate};
    // Five untimed transpiles do the warming here. Their results are ignored, because a failure
    // shows up again in the loop, where it is checked.
    for (int i = 0; i < 5; ++i)
        (void)(*compiler)->transpile(request, MediaType::Tsx);
    for (auto _ : state) {
        auto module = (*compiler)->transpile(request, MediaType::Tsx);
        if (!module) state.SkipWithError("transpile failed");
        // Keeps the C++ compiler from discarding the work on a result that nothing else reads.
        benchmark::DoNotOptimize(module);
    }
    // Throughput counts source text read, not code produced.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.source.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(bm_compiler_transpile_warm)->Unit(benchmark::kMillisecond);

// A module already in the transpile cache, through the tooling's queue.
void bm_tooling_transpile_cache_hit(benchmark::State& state) {
    const std::filesystem::path folder = fresh_folder();
    const std::string source = three_hundred_line_module();
    // Puts the module into the folder's transpile cache. The loop must ask with the same file
    // name, source and source map mode to get the hit it expects.
    start_and_transpile(folder, source, state);
    auto tooling = Tooling::start({.cache_folder = folder});
    if (!tooling) {
        state.SkipWithError("tooling did not start");
        return;
    }
    for (auto _ : state) {
        // get() waits for the answer before the next request goes out, so the time is that of one
        // full round trip with no other request queued.
        auto module = (*tooling)
                          ->transpile(TranspileRequest{.file_name = "file:///bench.tsx",
                                                       .source = source,
                                                       .media_type = std::nullopt,
                                                       .source_maps = SourceMapMode::Separate})
                          .get();
        // A module transpiled afresh would also be a valid answer, but its time would not be that
        // of a cache hit.
        if (!module || !module->from_cache) state.SkipWithError("expected a cache hit");
    }
    // Lets go of the tooling before its cache folder is deleted from under it.
    tooling->reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(bm_tooling_transpile_cache_hit)->Unit(benchmark::kMicrosecond);

} // namespace
