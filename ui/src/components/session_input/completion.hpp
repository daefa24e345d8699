#pragma once

#include "terminal_buffer/terminal_buffer.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tarvex_ui::components::session_input {

/// Rows of recent output looked at per completion request, newest first.
inline constexpr std::size_t kCompletionRowLimit = 1000;

/// Where the last word of `text` starts: just after its last Unicode white-space character,
/// or 0 without one.
[[nodiscard]] std::size_t last_word_start(std::string_view text);

/// What a completion looks for, derived once from the word being completed.
struct CompletionQuery {
    /// The word in Unicode lower case.
    std::string lower_stem;
    /// The stem holds a non-word character, so output is matched by whole tokens.
    bool whole_tokens = false;
    /// The stem holds an apostrophe, so a possessive "'s" is kept on candidates.
    bool has_apostrophe = false;
};
[[nodiscard]] CompletionQuery completion_query(std::string_view stem);

/// The first candidate of `line` that starts with the query's stem (ignoring case) and is
/// not in `offered`, as the line writes it.
[[nodiscard]] std::optional<std::string>
completion_candidate_in_line(std::string_view line, const CompletionQuery& query,
                             const std::unordered_set<std::string>& offered);

/// The first candidate in the newest `kCompletionRowLimit` rows of `buffer`, newest first.
[[nodiscard]] std::optional<std::string>
find_completion(const terminal_buffer::TerminalBuffer& buffer, const CompletionQuery& query,
                const std::unordered_set<std::string>& offered);

} // namespace tarvex_ui::components::session_input
