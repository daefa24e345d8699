#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {

/// Turns UTF-16 offsets into a text (what JavaScript and the compiler count) into byte offsets
/// into the same text held as UTF-8. The text is decoded the way V8 reads UTF-8: each ill-formed
/// byte run is one U+FFFD, one UTF-16 unit. Keeps no view of the text.
class Utf16OffsetMap {
public:
    explicit Utf16OffsetMap(std::string_view utf8);

    /// The byte offset where the UTF-16 unit at `utf16_offset` begins. An offset inside a
    /// surrogate pair or a U+FFFD run maps to where that character begins; one past the end or
    /// beyond maps to the text's size.
    [[nodiscard]] std::uint32_t to_utf8(std::uint32_t utf16_offset) const;

    /// Length of the text in UTF-16 units.
    [[nodiscard]] std::uint32_t utf16_size() const { return utf16_size_; }

private:
    std::uint32_t utf8_size_ = 0;
    std::uint32_t utf16_size_ = 0;
    // Empty when the text is ASCII, where both offsets agree; else one entry per UTF-16 unit.
    std::vector<std::uint32_t> byte_offsets_;
};

} // namespace tarvex_jsrt::typescript
