#pragma once

#include <cstddef>
#include <string_view>

namespace tarvex_toolkit::text_position {

/// The UTF-16 index (Qt's text position) of UTF-8 byte `offset` in `text`. An offset inside
/// a character snaps to that character's start; one past the end gives the UTF-16 length.
/// Ill-formed bytes count as one UTF-16 unit each, as Qt decodes them to U+FFFD.
std::size_t utf16_index(std::string_view text, std::size_t offset);

/// The UTF-8 byte offset of UTF-16 `index` in `text`; an index inside a surrogate pair or
/// past the end snaps back to a character start or the end.
std::size_t byte_offset(std::string_view text, std::size_t index);

} // namespace tarvex_toolkit::text_position
