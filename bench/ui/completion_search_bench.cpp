/*
 * Times one completion lookup for "zeph" against a 1,000-row buffer of mixed-script text. The rows
 * and the query are built once before the timed loop, so only the search is measured. The two
 * registered cases differ in whether the first row pushed also holds a match.
 */
#include "components/session_input/completion.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace session_input = tarvex_ui::components::session_input;
namespace terminal_buffer = tarvex_ui::terminal_buffer;

constexpr std::size_t kRows = 1000;
constexpr std::size_t kRowLength = 120;

// Game text of mixed scripts, 120 bytes a row or a little more.
std::string game_row(std::size_t index) {
    static constexpr std::string_view kWords[] = {
        "The",   "guard",    "looks",  "at", "you.",   "Der",  "Wächter", "grüßt",
        "dich;", "стражник", "кивает", "—",  "衛兵が", "頷く", "(north)", "gate's"};
    std::string row;
    // Starting at the row's own index shifts the text by one word per row; with 16 words, row 16
    // repeats row 0. The length is counted in bytes and checked between whole words, so no
    // multi-byte character is cut.
    for (std::size_t i = index; row.size() < kRowLength; ++i) {
        row += kWords[i % std::size(kWords)];
        row += ' ';
    }
    return row;
}

terminal_buffer::TerminalBuffer buffer(bool candidate_in_oldest) {
    terminal_buffer::TerminalBuffer rows = terminal_buffer::terminal_buffer_new(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        std::string text = game_row(i);
        // The row already ends in a space, so this stands as a word of its own. No entry of kWords
        // contains "zeph", which leaves the other case without a match.
        if (candidate_in_oldest && i == 0) text += "zephyrwind";
        terminal_buffer::terminal_buffer_push(
            rows, std::make_shared<const tarvex_core::session::StyledLine>(
                      tarvex_core::session::StyledLine{.text = std::move(text)}));
        terminal_buffer::end_line(rows);
    }
    return rows;
}

// One completion request over a full pane: every row searched, the last one holding the
// only candidate or none.
void bm_completion_search(benchmark::State& state, bool candidate_in_oldest) {
    const terminal_buffer::TerminalBuffer rows = buffer(candidate_in_oldest);
    const session_input::CompletionQuery query = session_input::completion_query("zeph");
    for (auto _ : state) {
        auto found = session_input::find_completion(rows, query, {});
        // Checks only that a match was found or not, not which text came back; a mismatch reports
        // an error for the run.
        if (found.has_value() != candidate_in_oldest) state.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK_CAPTURE(bm_completion_search, no_candidate, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_completion_search, candidate_in_oldest_row, true)
    ->Unit(benchmark::kMillisecond);

} // namespace
