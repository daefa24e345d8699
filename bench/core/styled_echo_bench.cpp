#include "support/script_session.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <variant>

namespace {

namespace runtime = tarvex_core::session::runtime;
using tarvex_bench::ScriptSession;
using tarvex_core::session::LinkTarget;

constexpr int kEchoesPerScript = 1000;
// More link callbacks than the isolate's ring keeps, so each echo also drops the oldest.
constexpr int kWarmUpScripts = 9;

// Whether the last echo queued a line whose first link calls back into a script.
bool last_echo_has_callback_link(const runtime::SessionRuntimeState& state) {
    if (state.script_actions.empty()) return false;
    const auto* echo = runtime::action_if<runtime::action::EchoStyled>(state.script_actions.back());
    if (echo == nullptr || !echo->lines || echo->lines->empty()) return false;
    const auto& links = echo->lines->front()->links;
    return !links.empty() &&
           std::holds_alternative<LinkTarget::ScriptCallback>(links.front().target.value);
}

// Styled echoes through the scripting API and the real operation: the entry module packs a
// fragment of `runs` runs (colours alternating, so none merge; the first run a callback link),
// the operation validates the payload, keeps the callback in the isolate's link ring and
// builds the line. The queued actions are dropped between scripts, outside the measure.
void bm_styled_echo(benchmark::State& state) {
    const auto runs = static_cast<int>(state.range(0));
    ScriptSession scripts({}, {});
    if (!scripts.start()) {
        state.SkipWithError("scripts not built");
        return;
    }
    const std::string setup =
        fmt::format("{{ const {{ style, link }} = __tarvex_user_api;"
                    "  const pieces = Array.from({{ length: {} }}, (_, i) => i === 0"
                    "    ? link(() => 0)`click ${{i}} `"
                    "    : style[i % 2 ? 'red' : 'bgBlue']`word ${{i}} `);"
                    "  globalThis.fragment = pieces.reduce((a, b) => style`${{a}}${{b}}`); }} 'ok'",
                    runs);
    const auto built = scripts.compile("", setup);
    const auto loop =
        scripts.compile("", fmt::format("{{ const echo = __tarvex_user_api.echo;"
                                        "  for (let i = 0; i < {}; ++i) echo(fragment); }} 'ok'",
                                        kEchoesPerScript));
    if (!built || !loop || scripts.run("", *built) != "ok") {
        state.SkipWithError("fragment not built");
        return;
    }
    auto& runtime_state = scripts.session().state();
    for (int i = 0; i < kWarmUpScripts; ++i) {
        if (scripts.run("", *loop) != "ok") {
            state.SkipWithError("echo failed");
            return;
        }
        if (!last_echo_has_callback_link(runtime_state)) {
            state.SkipWithError("no callback link echoed");
            return;
        }
        runtime_state.script_actions.clear();
    }
    for (auto _ : state) {
        if (scripts.run("", *loop) != "ok") {
            state.SkipWithError("echo failed");
            return;
        }
        state.PauseTiming();
        runtime_state.script_actions.clear();
        state.ResumeTiming();
    }
    state.counters["echoes_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kEchoesPerScript, benchmark::Counter::kIsRate);
}
BENCHMARK(bm_styled_echo)
    ->ArgName("runs")
    ->Arg(1)
    ->Arg(20)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

} // namespace
