/*
 * Finds a metadata block by stepping through the text line by line, each step starting at the
 * previous line's `end`. The first line picks the fence style, and that style alone decides which
 * lines close the block.
 */
#include "markdown/metadata_block.hpp"

#include <array>

namespace tarvex_toolkit::markdown {
namespace {

struct Line {
    std::string_view text; ///< without its line break
    std::size_t end = 0;   ///< past its line break
};

// For "a\r\nb", begin 0 gives "a" with end 3, and begin 3 gives "b" with end 4. A final line break
// adds no empty line after it.
std::optional<Line> line_at(std::string_view text, std::size_t begin) {
    if (begin >= text.size()) return std::nullopt;
    const std::size_t feed = text.find('\n', begin);
    const std::size_t stop = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(begin, stop - begin);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return Line{line, feed == std::string_view::npos ? text.size() : feed + 1};
}

// Only spaces and tabs may follow the fence, so "----" is not one.
bool is_fence(std::string_view line, std::string_view fence) {
    if (!line.starts_with(fence)) return false;
    return line.find_first_not_of(" \t", fence.size()) == std::string_view::npos;
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

struct FenceStyle {
    std::string_view opening;
    std::array<std::string_view, 2> closings;
};
constexpr std::array kStyles{FenceStyle{"---", {"---", "..."}}, FenceStyle{"+++", {"+++", "+++"}}};

} // namespace

std::optional<ByteRange> find_metadata_block(std::string_view text) {
    const auto first = line_at(text, 0);
    if (!first) return std::nullopt;
    for (const FenceStyle& style : kStyles) {
        if (!is_fence(first->text, style.opening)) continue;
        auto line = line_at(text, first->end);
        // Applies to both styles. The loop starts on this same line, so a closing fence directly
        // after the opening makes a block with nothing inside.
        if (!line || is_blank(line->text)) return std::nullopt;
        for (; line; line = line_at(text, line->end)) {
            if (is_fence(line->text, style.closings[0]) ||
                is_fence(line->text, style.closings[1])) {
                return ByteRange{0, line->end};
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tarvex_toolkit::markdown
