#include "session/runtime/automation/registry_runner.hpp"
#include "support/script_session.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvex_bench::BenchPackage;
using tarvex_bench::ScriptSession;
using tarvex_core::session::SharedLine;
using tarvex_core::session::styled_line_from_text;
using tarvex_core::session::StyledLine;
using tarvex_records::terminal_text::Color;

constexpr std::size_t kLines = 20'000;
constexpr std::size_t kLinesPerChunk = 16;

// The package that owns the trigger and the event, with four subscribers of its own.
constexpr std::string_view kProducer = R"js(
const tick = ops.op_tarvex_interop_resolve_event(creator, "tick");
globalThis.heard = 0;
for (let i = 0; i < 4; ++i) ops.op_tarvex_on("tarvex://bench/source#tick", () => { heard++; });
ops.op_tarvex_create_javascript_function_trigger(creator, "t", ["^You"], [], [], () => {
  const text = ops.op_tarvex_get_current_line();
  ops.op_tarvex_highlight(0, 3, "red", null);
  ops.op_tarvex_gag();
  ops.op_tarvex_replace("Thou", 0, 3);
  ops.op_tarvex_emit(tick, String(text.length));
}, false, true, false, 0, 0, "");
)js";

std::string listener(int subscribers) {
    return fmt::format("globalThis.heard = 0;\n"
                       "for (let i = 0; i < {}; ++i)\n"
                       "  ops.op_tarvex_on('tarvex://bench/source#tick', () => {{ heard++; }});\n",
                       subscribers);
}

tarvex_records::script_packages::TarvexCapabilities producer_grants() {
    tarvex_records::script_packages::TarvexCapabilities grants;
    grants.triggers = true;
    grants.change_display = true;
    grants.interop_read = true;
    grants.interop_write = true;
    return grants;
}

tarvex_records::script_packages::TarvexCapabilities listener_grants() {
    tarvex_records::script_packages::TarvexCapabilities grants;
    grants.interop_read = true;
    return grants;
}

constexpr std::chrono::seconds kLoadDeadline{30};

bool wait_for_packages(ScriptSession& scripts) {
    const auto loaded = [&] {
        const auto* registry =
            tarvex_core::session::runtime::automation::find_registry(scripts.session().state());
        return registry && !registry->triggers.empty() &&
               scripts.evaluate("source", "typeof globalThis.heard") == "number" &&
               scripts.evaluate("ear", "typeof globalThis.heard") == "number";
    };
    const auto deadline = std::chrono::steady_clock::now() + kLoadDeadline;
    do {
        scripts.session().queue_lines({}, kLinesPerChunk);
        scripts.session().run();
        if (loaded()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Received lines through the run loop into a package's script-function trigger that reads the
// current line, highlights, gags and replaces part of it and emits an event to 10 subscribers
// in 3 isolates (4 in the package, 4 in a user module, 2 in another package), every line
// committed and flushed into output batches; compare with `bm_line_pipeline`.
void bm_trigger_ops(benchmark::State& state) {
    std::vector<SharedLine> lines;
    lines.reserve(kLines);
    for (std::size_t i = 0; i < kLines; ++i)
        lines.push_back(std::make_shared<const StyledLine>(styled_line_from_text(
            fmt::format("You hit the rat {}.", i), Color::DefaultForeground{})));
    std::size_t heard = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ScriptSession scripts({{"listen.js", listener(4)}},
                                  {BenchPackage{.name = "source",
                                                .code = std::string(kProducer),
                                                .grants = producer_grants()},
                                   BenchPackage{.name = "ear",
                                                .code = listener(2),
                                                .grants = listener_grants(),
                                                .requires_packages = {"tarvex://bench/source"}}});
            if (!scripts.start()) {
                state.SkipWithError("scripts not built");
                break;
            }
            // The packages load beside the session, as they do for a player's: the loop runs
            // until both have run their top level and the trigger they made is in place.
            if (!wait_for_packages(scripts)) {
                state.SkipWithError("the packages did not load");
                break;
            }
            scripts.session().queue_lines(lines, kLinesPerChunk);
            state.ResumeTiming();
            scripts.session().run();
            state.PauseTiming();
            heard = 0;
            for (const char* isolate : {"", "source", "ear"})
                heard += std::stoull("0" + scripts.evaluate(isolate, "globalThis.heard"));
        }
        state.ResumeTiming();
        if (heard != kLines * 10) {
            state.SkipWithError(fmt::format("{} deliveries, not {}", heard, kLines * 10).c_str());
            break;
        }
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(lines.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(bm_trigger_ops)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
