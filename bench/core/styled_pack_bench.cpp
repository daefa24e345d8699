#include "entry_modules/entry_modules.hpp"
#include "runtime/runtime.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <v8.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace entry_modules = tarvex_engine::entry_modules;
using tarvex_jsrt::runtime::Extension;
using tarvex_jsrt::runtime::OpDecl;
using tarvex_jsrt::runtime::Runtime;
using tarvex_jsrt::runtime::RuntimeOptions;

// Every op the entry module imports answers nothing; the echo op only touches its records, so
// the figure is the module's packing and the op call that hands the records over.
void answer_nothing(const v8::FunctionCallbackInfo<v8::Value>&) {}

void touch_records(const v8::FunctionCallbackInfo<v8::Value>& info) {
    if (info.Length() > 2 && info[2]->IsUint32Array()) {
        benchmark::DoNotOptimize(info[2].As<v8::Uint32Array>()->Length());
    }
}

std::unique_ptr<Runtime> entry_runtime(boost::asio::io_context& io) {
    Extension ops{.name = "bench_ops"};
    for (const std::string& name :
         entry_modules::imported_op_names(entry_modules::tarvex_entry_module().source)) {
        const bool echo = name == "op_tarvex_session_echo_styled";
        ops.ops.push_back(OpDecl{name, echo ? &touch_records : &answer_nothing, 0});
    }
    Extension api{.name = "tarvex_ops",
                  .modules = {entry_modules::tarvex_entry_module()},
                  .entry_module = entry_modules::tarvex_entry_module().specifier};
    auto made = Runtime::create(RuntimeOptions{.extensions = {ops, api}, .io = &io});
    return made ? std::move(*made) : nullptr;
}

// One styled echo of a fragment of `runs` runs, colours alternating so no two merge, with a
// command link on every fifth run; the fragment is built once, outside the loop.
void bm_styled_pack(benchmark::State& state) {
    constexpr int kEchoesPerScript = 1000;
    const auto runs = static_cast<int>(state.range(0));
    boost::asio::io_context io;
    auto runtime = entry_runtime(io);
    if (!runtime) {
        state.SkipWithError("runtime not built");
        return;
    }
    const std::string setup =
        fmt::format("{{ const {{ style, link }} = __tarvex_user_api;"
                    "  const pieces = Array.from({{ length: {} }}, (_, i) => i % 5 === 4"
                    "    ? link('look ' + i)`exit ${{i}} `"
                    "    : style[i % 2 ? 'red' : 'bgBlue']`word ${{i}} `);"
                    "  globalThis.fragment = pieces.reduce((a, b) => style`${{a}}${{b}}`); }} 0",
                    runs);
    if (!runtime->execute_script("", setup)) {
        state.SkipWithError("fragment not built");
        return;
    }
    const std::string loop = fmt::format(
        "{{ const echo = __tarvex_user_api.echo; for (let i = 0; i < {}; ++i) echo(fragment); }} 0",
        kEchoesPerScript);
    for (auto _ : state) {
        auto result = runtime->execute_script("", loop);
        if (!result) {
            state.SkipWithError("echo failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["seconds_per_echo"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kEchoesPerScript,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(bm_styled_pack)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
