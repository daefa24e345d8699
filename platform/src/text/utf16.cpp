/*
 * Converts between UTF-8 and UTF-16 through two shared loops, one for each direction. The public
 * functions differ in the policy they pass: whether encoded surrogates are accepted, and whether
 * ill-formed input stops the conversion, is replaced or is kept. Each loop takes one code point at
 * a time and leaves the UTF-8 byte work to decode_utf8 and append_utf8. Errors carry the position
 * in the input, in bytes or in code units.
 */
#include "text/utf16.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <optional>

namespace tarvex_platform::text {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kLeadSurrogateFirst = 0xD800;
constexpr char16_t kLeadSurrogateLast = 0xDBFF;
constexpr char16_t kTrailSurrogateFirst = 0xDC00;
constexpr char16_t kTrailSurrogateLast = 0xDFFF;
constexpr int kSurrogatePayloadBits = 10;
constexpr char32_t kSurrogatePayloadMask = 0x3FF;

bool is_lead_surrogate(char32_t unit) {
    return unit >= kLeadSurrogateFirst && unit <= kLeadSurrogateLast;
}

bool is_trail_surrogate(char32_t unit) {
    return unit >= kTrailSurrogateFirst && unit <= kTrailSurrogateLast;
}

// A surrogate code point is below U+10000 and goes out as a single unit. That is how two
// separately encoded halves end up side by side as a pair.
void append_utf16(std::u16string& out, char32_t code_point) {
    if (code_point < kFirstSupplementary) {
        out.push_back(static_cast<char16_t>(code_point));
        return;
    }
    // U+1F600 leaves the offset 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00.
    const char32_t offset = code_point - kFirstSupplementary;
    out.push_back(static_cast<char16_t>(kLeadSurrogateFirst + (offset >> kSurrogatePayloadBits)));
    out.push_back(static_cast<char16_t>(kTrailSurrogateFirst + (offset & kSurrogatePayloadMask)));
}

Error invalid_utf8_error(std::size_t offset) {
    return Error(fmt::format("invalid UTF-8 at byte {}", offset));
}

// How an unpaired surrogate comes out in UTF-8: not at all, as U+FFFD, or as itself.
enum class UnpairedSurrogate { Fail, Replace, Keep };

struct Utf16Decoded {
    std::string text;
    std::optional<std::size_t> unpaired_at; // set only when stopped by UnpairedSurrogate::Fail
};

Utf16Decoded decode_utf16(std::u16string_view text, UnpairedSurrogate unpaired) {
    Utf16Decoded result;
    // A lower bound for valid text: a unit may need up to three bytes, so the string can still
    // grow.
    result.text.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // The bounds test comes before the read of text[i + 1], so a lead surrogate at the very
        // end counts as unpaired.
        const bool pairs =
            is_lead_surrogate(unit) && i + 1 < text.size() && is_trail_surrogate(text[i + 1]);
        if (pairs) {
            const char32_t high = (unit - kLeadSurrogateFirst) << kSurrogatePayloadBits;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The ++i here consumes the trail
            // surrogate; without it the next round would see that unit as unpaired.
            append_utf8(result.text,
                        kFirstSupplementary + high + (text[++i] - kTrailSurrogateFirst));
            continue;
        }
        if (!is_lead_surrogate(unit) && !is_trail_surrogate(unit)) {
            append_utf8(result.text, unit);
            continue;
        }
        switch (unpaired) {
        case UnpairedSurrogate::Fail:
            // The text decoded so far goes back too, so a caller must check unpaired_at before
            // using it.
            result.unpaired_at = i;
            return result;
        case UnpairedSurrogate::Replace:
            append_utf8(result.text, kReplacementCharacter);
            break;
        case UnpairedSurrogate::Keep:
            append_utf8(result.text, unit);
            break;
        }
    }
    return result;
}

// What an ill-formed UTF-8 sequence does to an encoding: stop it, or become U+FFFD.
enum class OnInvalidUtf8 { Fail, Replace };

Result<std::u16string> encode_utf16(std::string_view text, Surrogates surrogates,
                                    OnInvalidUtf8 on_invalid) {
    std::u16string out;
    // Enough for any input: no step yields more units than it consumes bytes, as even four bytes
    // make just two units.
    out.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint step = decode_utf8(text, offset, surrogates);
        if (!step.valid && on_invalid == OnInvalidUtf8::Fail) {
            return std::unexpected(invalid_utf8_error(offset));
        }
        append_utf16(out, step.code_point);
        // An invalid step is at least one byte long, so the loop moves on after a replacement as
        // well.
        offset += step.length;
    }
    return out;
}

} // namespace

Result<std::u16string> utf8_to_utf16(std::string_view text) {
    return encode_utf16(text, Surrogates::Refused, OnInvalidUtf8::Fail);
}

std::u16string utf8_to_utf16_lossy(std::string_view text) {
    // Cannot fail: every ill-formed subpart is replaced.
    return *encode_utf16(text, Surrogates::Refused, OnInvalidUtf8::Replace);
}

Result<std::string> utf16_to_utf8(std::u16string_view text) {
    Utf16Decoded decoded = decode_utf16(text, UnpairedSurrogate::Fail);
    if (decoded.unpaired_at) {
        const std::size_t index = *decoded.unpaired_at;
        return std::unexpected(Error(fmt::format("unpaired surrogate U+{:04X} at code unit {}",
                                                 static_cast<unsigned>(text[index]), index)));
    }
    // The move is explicit because a member of a local is not moved implicitly on return.
    return std::move(decoded.text);
}

std::string utf16_to_utf8_lossy(std::u16string_view text) {
    return decode_utf16(text, UnpairedSurrogate::Replace).text;
}

std::string utf16_to_wtf8(std::u16string_view text) {
    return decode_utf16(text, UnpairedSurrogate::Keep).text;
}

// ED A0 BD ED B8 80 decodes to D83D and then DE00, which together are U+1F600.
Result<std::u16string> wtf8_to_utf16(std::string_view text) {
    return encode_utf16(text, Surrogates::Accepted, OnInvalidUtf8::Fail);
}

} // namespace tarvex_platform::text
