#include "terminal_text/utf8_text.hpp"

#include <algorithm>

namespace tarvex_records::terminal_text {
namespace {

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::size_t floor_char_boundary(std::string_view text, std::uint64_t offset) {
    std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text.size()));
    while (at > 0 && at < text.size() && is_continuation(static_cast<std::uint8_t>(text[at]))) {
        --at;
    }
    return at;
}

} // namespace tarvex_records::terminal_text
