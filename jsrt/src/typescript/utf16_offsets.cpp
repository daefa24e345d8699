/*
 * Records, in one pass over the text, the byte offset of the character that each UTF-16 unit
 * belongs to, so a lookup is a single index. ASCII text gets no table and its lookups return their
 * argument.
 */
#include "typescript/utf16_offsets.hpp"

#include "text/utf8.hpp"

#include <algorithm>

namespace tarvex_jsrt::typescript {
namespace {

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr char32_t kFirstSupplementary = 0x10000;

} // namespace

Utf16OffsetMap::Utf16OffsetMap(std::string_view utf8)
    : utf8_size_(static_cast<std::uint32_t>(utf8.size())) {
    if (is_ascii(utf8)) {
        utf16_size_ = utf8_size_;
        return;
    }
    byte_offsets_.reserve(utf8.size());
    for (std::size_t offset = 0; offset < utf8.size();) {
        const auto decoded = tarvex_platform::text::decode_utf8(utf8, offset);
        // For "a😀b" the entries are 0, 1, 1, 5: both halves of the pair point at the emoji's first
        // byte.
        const int units = decoded.valid && decoded.code_point >= kFirstSupplementary ? 2 : 1;
        for (int unit = 0; unit < units; ++unit) {
            byte_offsets_.push_back(static_cast<std::uint32_t>(offset));
        }
        offset += decoded.length;
    }
    utf16_size_ = static_cast<std::uint32_t>(byte_offsets_.size());
}

std::uint32_t Utf16OffsetMap::to_utf8(std::uint32_t utf16_offset) const {
    // Tested first, so the index below stays in range.
    if (utf16_offset >= utf16_size_) return utf8_size_;
    if (byte_offsets_.empty()) return utf16_offset;
    return byte_offsets_[utf16_offset];
}

} // namespace tarvex_jsrt::typescript
