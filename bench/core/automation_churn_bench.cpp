/*
 * Creates one-shot triggers from a script and fires them in repeated rounds within one session,
 * then reports how much memory the process holds early and late. One compiled script arms a round
 * of triggers; the actions it leaves behind are sent to the runtime channel, a matching line is
 * queued after them, and the run loop handles both in that order. A counter kept in the script
 * proves at the end that each trigger fired once.
 */
#include "support/script_session.hpp"
#include "testing/process_memory.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarvex_bench::ScriptSession;
using tarvex_core::session::SharedLine;
using tarvex_core::session::styled_line_from_text;
using tarvex_core::session::StyledLine;
using tarvex_records::terminal_text::Color;

constexpr int kRounds = 100;
constexpr int kTriggersPerRound = 1000;

// 100,000 one-shot script-function triggers created and spent, a thousand at a time: a script
// makes them, then one received line fires them all through the run loop. The memory figures
// are the process's resident bytes and heap bytes in use after the first round and after the
// last; what the spent triggers held must not stay behind.
void bm_automation_churn(benchmark::State& state) {
    // One immutable line serves all the rounds; only its shared pointer is queued again.
    const SharedLine ping = std::make_shared<const StyledLine>(
        styled_line_from_text("ping", Color::DefaultForeground{}));
    std::uint64_t resident_before = 0;
    std::uint64_t resident_after = 0;
    std::uint64_t heap_before = 0;
    std::uint64_t heap_after = 0;
    for (auto _ : state) {
        ScriptSession scripts({}, {});
        auto& runtime_state = scripts.session().state();
        if (!scripts.start()) {
            state.SkipWithError("scripts not built");
            return;
        }
        // Doubled braces are format escapes. The script is compiled once and run in each round, so
        // `|| 0` keeps the count from earlier rounds instead of resetting it. The closing `'ok'`
        // is the value the round loop compares with.
        const auto arm = scripts.compile(
            "", fmt::format("globalThis.fired = globalThis.fired || 0;"
                            "globalThis.me = ops.op_tarvex_interop_resolve_creator("
                            "  '{{\"kind\":\"user\"}}');"
                            "for (let i = 0; i < {}; ++i)"
                            "  ops.op_tarvex_create_javascript_function_trigger(me, 'once' + i,"
                            "    ['^ping'], [], [], () => {{ fired++; }}, false, true, false, 1, 0,"
                            "    '');"
                            "'ok'",
                            kTriggersPerRound));
        if (!arm) {
            state.SkipWithError("script not compiled");
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            if (scripts.run("", *arm) != "ok") {
                state.SkipWithError("triggers not made");
                return;
            }
            // The creations go ahead of the line.
            for (auto& action : runtime_state.script_actions)
                (void)runtime_state.runtime_tx.send(std::move(action));
            // The loop above moved the actions out but left their husks in the container. Without
            // the clear, the next round would send those again ahead of its own.
            runtime_state.script_actions.clear();
            scripts.session().queue_lines(std::span(&ping, 1), 1);
            scripts.session().run();
            // What the first round allocates for good is in both readings, so their difference
            // shows what the other 99 rounds added.
            if (round == 0) {
                resident_before = tarvex_testing::resident_bytes();
                heap_before = tarvex_testing::heap_bytes_in_use();
            }
        }
        resident_after = tarvex_testing::resident_bytes();
        heap_after = tarvex_testing::heap_bytes_in_use();
        const std::string fired = scripts.evaluate("", "fired");
        // 100 rounds of 1,000 must give "100000". A lower count means triggers that did not fire,
        // a higher one triggers that fired more than once; either way the memory figures would
        // describe different work.
        if (fired != std::to_string(kRounds * kTriggersPerRound)) {
            state.SkipWithError(("fired " + fired).c_str());
            return;
        }
    }
    state.counters["resident_mb_after_first_round"] = static_cast<double>(resident_before) / 1e6;
    state.counters["resident_mb_after_last_round"] = static_cast<double>(resident_after) / 1e6;
    state.counters["heap_mb_after_first_round"] = static_cast<double>(heap_before) / 1e6;
    state.counters["heap_mb_after_last_round"] = static_cast<double>(heap_after) / 1e6;
}
BENCHMARK(bm_automation_churn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
