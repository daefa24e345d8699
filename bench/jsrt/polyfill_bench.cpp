/*
 * Compares three ways to get a V8 isolate and context ready: bare, with the polyfills installed by
 * a call on the new context, and from a snapshot made with them. The cost of building that
 * snapshot is measured apart, in a benchmark of one iteration. Each benchmark initialises the V8
 * platform first, as V8 needs it before it can make an isolate.
 */
#include "polyfill/polyfill.hpp"

#include "v8_process/v8_platform.hpp"

#include <benchmark/benchmark.h>
#include <v8.h>

#include <memory>

namespace {

using tarvex_jsrt::polyfill::install_polyfills;
using tarvex_jsrt::polyfill::polyfilled_snapshot;

enum class Polyfills { None, RunBundle, FromSnapshot };

// The snapshot is built once per process, on first use; registered first so it runs before
// anything else here has built it.
void bm_polyfilled_snapshot_first_build(benchmark::State& state) {
    tarvex_jsrt::v8_process::initialize_v8_platform();
    for (auto _ : state)
        benchmark::DoNotOptimize(polyfilled_snapshot());
}
// One iteration only, since a second would time no more than fetching the snapshot already built.
BENCHMARK(bm_polyfilled_snapshot_first_build)->Unit(benchmark::kMillisecond)->Iterations(1);

// A new isolate with one context, as each runtime gets, ready to run scripts.
void create_isolate_and_context(Polyfills polyfills, v8::ArrayBuffer::Allocator* allocator,
                                benchmark::State& state) {
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = allocator;
    // Dereferenced unchecked: the caller has to make sure beforehand that there is a snapshot.
    if (polyfills == Polyfills::FromSnapshot) params.snapshot_blob = *polyfilled_snapshot();
    v8::Isolate* isolate = v8::Isolate::New(params);
    {
        // The inner block closes these scopes before `Dispose()`, which must not be called on an
        // isolate that is still entered.
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handle_scope(isolate);
        v8::Local<v8::Context> context = v8::Context::New(isolate);
        if (polyfills == Polyfills::RunBundle && !install_polyfills(context)) {
            state.SkipWithError("the polyfills failed");
        }
        benchmark::DoNotOptimize(context);
    }
    state.PauseTiming();
    isolate->Dispose();
    state.ResumeTiming();
}

void bm_isolate_and_context(benchmark::State& state, Polyfills polyfills) {
    tarvex_jsrt::v8_process::initialize_v8_platform();
    // Besides the check, this call gets any building of the snapshot done before the timed loop.
    if (polyfills == Polyfills::FromSnapshot && !polyfilled_snapshot()) {
        state.SkipWithError("no snapshot");
        return;
    }
    // The isolates hold only a raw pointer to the allocator, so it is owned here, where it
    // outlives them all.
    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator(
        v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    for (auto _ : state)
        create_isolate_and_context(polyfills, allocator.get(), state);
}
BENCHMARK_CAPTURE(bm_isolate_and_context, bare, Polyfills::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_isolate_and_context, run_bundle, Polyfills::RunBundle)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_isolate_and_context, from_snapshot, Polyfills::FromSnapshot)
    ->Unit(benchmark::kMillisecond);

} // namespace
