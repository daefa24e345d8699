/*
 * Counts the answers a finished read held by matching its recorded line starts against the text it
 * left open, then lets them use up waiting requests.
 */
#include "session/runtime/received_line_ends.hpp"

#include <utility>

namespace tarvex_core::session::runtime {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t at) {
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return at;
}

// Whether `line` begins with `prompt`, where a run of digits matches any other run.
bool begins_like(std::string_view line, std::string_view prompt) {
    std::size_t in_line = 0;
    std::size_t in_prompt = 0;
    while (in_prompt < prompt.size()) {
        if (in_line == line.size()) return false;
        // Both runs are skipped whole whatever their lengths, so prompt "HP 9>" matches a line
        // starting "HP 120>".
        if (is_digit(prompt[in_prompt]) && is_digit(line[in_line])) {
            in_prompt = skip_digits(prompt, in_prompt);
            in_line = skip_digits(line, in_line);
            continue;
        }
        if (prompt[in_prompt] != line[in_line]) return false;
        ++in_prompt;
        ++in_line;
    }
    return true;
}

} // namespace

std::uint32_t answers_after_prompt(std::span<const std::string> line_starts,
                                   std::string_view prompt) {
    // Without this check an empty prompt would match each line, as the loop in begins_like would
    // not run.
    if (prompt.empty() || prompt.size() > kPromptStartBytes) return 0;
    std::uint32_t answers = 0;
    for (const std::string& start : line_starts)
        if (begins_like(start, prompt)) ++answers;
    return answers;
}

void ReceivedLineEnds::read_ended() {
    // take() sets this only while requests remain, so a repeated call before the next read does
    // nothing.
    if (!std::exchange(counting_, false)) return;
    answered_within_read(answers_after_prompt(line_starts_, held_at_end_));
    line_starts_.clear();
    held_at_end_.clear();
}

} // namespace tarvex_core::session::runtime
