/*
 * Both entry points hand the text to append_lines, which cuts it at line feeds and passes each
 * line to append_cut when there is a separator. Pieces are views into the caller's text, appended
 * in order to one vector.
 */
#include "session/runtime/automation/command_pieces.hpp"

#include <cassert>

namespace tarvex_core::session::runtime::automation {
namespace {

constexpr char kLineFeed = '\n';

// Appends the pieces of `text` between occurrences of `separator`; at least one.
void append_cut(std::string_view text, std::string_view separator,
                std::vector<std::string_view>& pieces) {
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        // Searching resumes after the whole separator, so matches cannot overlap: "aaa" cut at
        // "aa" gives "" and "a".
        start = found + separator.size();
    }
    // When the text ends in a separator, start equals its size and substr gives an empty view:
    // "a;" cut at ";" yields "a" and "".
    pieces.push_back(text.substr(start));
}

void append_lines(std::string_view text, std::string_view separator,
                  std::vector<std::string_view>& pieces) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(kLineFeed, start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // An empty separator must bypass append_cut, where find would match at start without
        // advancing and the loop would not end.
        if (separator.empty()) {
            pieces.push_back(line);
        } else {
            append_cut(line, separator, pieces);
        }
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

} // namespace

std::vector<std::string_view> collect_command_pieces(std::string_view text,
                                                     std::string_view separator) {
    assert(!separator.empty());
    std::vector<std::string_view> pieces;
    append_lines(text, separator, pieces);
    return pieces;
}

std::vector<std::string_view> split_input_commands(std::string_view text,
                                                   std::string_view separator) {
    std::vector<std::string_view> pieces;
    append_lines(text, separator, pieces);
    return pieces;
}

} // namespace tarvex_core::session::runtime::automation
