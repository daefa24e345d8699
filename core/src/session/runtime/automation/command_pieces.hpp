#pragma once

#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::automation {

/// The commands in `text`, in order: cut at every line feed, then each line at every
/// occurrence of `separator` (exact bytes, leftmost first, never overlapping). Nothing is
/// trimmed or dropped: an empty text is one empty piece, a trailing line feed gives a last
/// empty piece, and a CR before a line feed stays at the end of its piece. `separator` must
/// not be empty. The pieces point into `text` and live as long as it does.
[[nodiscard]] std::vector<std::string_view> collect_command_pieces(std::string_view text,
                                                                   std::string_view separator);

/// As `collect_command_pieces`, except that an empty `separator` cuts at line feeds alone.
/// Typed input and template bodies are both cut with it.
[[nodiscard]] std::vector<std::string_view> split_input_commands(std::string_view text,
                                                                 std::string_view separator);

} // namespace tarvex_core::session::runtime::automation
