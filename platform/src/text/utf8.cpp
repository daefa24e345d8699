/*
 * Reads UTF-8 in steps: decode_utf8 reports a code point and the bytes it took, and the functions
 * that check, repair, count, cut and trim text advance by that length. An ill-formed step also
 * covers at least one byte, so their loops always make progress. Checking and counting first try
 * to pass eight ASCII bytes at once and decode singly where that fails. Nothing is kept between
 * calls.
 */
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace tarvex_platform::text {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xBF;
constexpr unsigned char kContinuationPayloadMask = 0x3F;
constexpr std::uint64_t kHighBitOfEveryByte = 0x8080808080808080ULL;

// What a lead byte promises: the sequence length and the range its second byte must fall in.
// The narrowed second-byte ranges are what rule out overlong forms, surrogates and values past
// U+10FFFF. A length of 0 means the byte never starts a sequence.
struct LeadByte {
    std::size_t length;
    unsigned char second_low;
    unsigned char second_high;
    // The code point bits held in the lead byte itself, before any continuation bits are shifted
    // in.
    char32_t payload;
};

// The order matters: ED must be tested before the range E1..EF that contains it, or its narrower
// second byte would be lost. C0 and C1 could start only overlong forms, and F5 and above only
// values past U+10FFFF, so they fall through to length 0 together with stray continuation bytes.
LeadByte classify_lead(unsigned char lead, Surrogates surrogates) {
    // After ED, second bytes A0..BF encode U+D800..U+DFFF, so a limit of 9F shuts out exactly the
    // surrogates.
    const unsigned char surrogate_high = surrogates == Surrogates::Accepted ? 0xBF : 0x9F;
    if (lead >= 0xC2 && lead <= 0xDF) return {2, kContinuationLow, kContinuationHigh, lead & 0x1FU};
    if (lead == 0xE0) return {3, 0xA0, kContinuationHigh, lead & 0x0FU};
    if (lead == 0xED) return {3, kContinuationLow, surrogate_high, lead & 0x0FU};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, kContinuationLow, kContinuationHigh, lead & 0x0FU};
    if (lead == 0xF0) return {4, 0x90, kContinuationHigh, lead & 0x07U};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, kContinuationLow, kContinuationHigh, lead & 0x07U};
    if (lead == 0xF4) return {4, kContinuationLow, 0x8F, lead & 0x07U};
    return {0, 0, 0, 0};
}

unsigned char byte_at(std::string_view text, std::size_t offset) {
    return static_cast<unsigned char>(text[offset]);
}

// Received text is mostly ASCII: this is how many bytes at `offset` can be skipped as a whole
// word of ASCII, or 0 when the next eight bytes are not all ASCII.
std::size_t ascii_word_at(std::string_view text, std::size_t offset) {
    std::uint64_t word = 0;
    // The last seven bytes or fewer never fill a word, so callers must decode them one by one.
    if (offset + sizeof word > text.size()) return 0;
    // Copying allows any alignment, and the mask treats all bytes alike, so byte order does not
    // matter.
    std::memcpy(&word, text.data() + offset, sizeof word);
    return (word & kHighBitOfEveryByte) == 0 ? sizeof word : 0;
}

DecodedCodePoint invalid(std::size_t length) { return {kReplacementCharacter, length, false}; }

} // namespace

DecodedCodePoint decode_utf8(std::string_view text, std::size_t offset, Surrogates surrogates) {
    const unsigned char lead = byte_at(text, offset);
    if (lead < kContinuationLow) return {lead, 1, true};
    const LeadByte info = classify_lead(lead, surrogates);
    if (info.length == 0) return invalid(1);
    char32_t code_point = info.payload;
    for (std::size_t i = 1; i < info.length; ++i) {
        // The length reported is the number of bytes that fitted so far. E2 82 at the end of the
        // text gives 2, and so does E2 82 41, where 41 is left to be decoded as the next step.
        if (offset + i >= text.size()) return invalid(i);
        const unsigned char next = byte_at(text, offset + i);
        // Just the second byte has a range that depends on the lead; later ones may be any
        // continuation byte.
        const unsigned char low = i == 1 ? info.second_low : kContinuationLow;
        const unsigned char high = i == 1 ? info.second_high : kContinuationHigh;
        if (next < low || next > high) return invalid(i);
        // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC, six bits a round.
        code_point = (code_point << 6) | (next & kContinuationPayloadMask);
    }
    return {code_point, info.length, true};
}

void append_utf8(std::string& out, char32_t code_point) {
    // Must come before the length is chosen, since the four-byte branch has no upper limit of its
    // own.
    if (code_point > kMaxCodePoint) code_point = kReplacementCharacter;
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & kContinuationPayloadMask)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & kContinuationPayloadMask)));
        out.push_back(static_cast<char>(0x80 | (code_point & kContinuationPayloadMask)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & kContinuationPayloadMask)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & kContinuationPayloadMask)));
        out.push_back(static_cast<char>(0x80 | (code_point & kContinuationPayloadMask)));
    }
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        // Zero means no whole word could be skipped, not that a bad byte was found; the decoder
        // then settles the next sequence.
        if (const std::size_t ascii = ascii_word_at(text, offset)) {
            offset += ascii;
            continue;
        }
        const DecodedCodePoint step = decode_utf8(text, offset);
        if (!step.valid) return offset;
        offset += step.length;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text).has_value(); }

std::string to_valid_utf8_lossy(std::string_view text) {
    const std::optional<std::size_t> first_invalid = first_invalid_utf8(text);
    if (!first_invalid) return std::string(text);
    std::string out(text.substr(0, *first_invalid));
    // Replacing a single bad byte with the three bytes of U+FFFD adds two, so one such error fits
    // without growing; text with more of them may reallocate.
    out.reserve(text.size() + 2);
    for (std::size_t offset = *first_invalid; offset < text.size();) {
        const DecodedCodePoint step = decode_utf8(text, offset);
        if (step.valid) {
            out.append(text.substr(offset, step.length));
        } else {
            append_utf8(out, kReplacementCharacter);
        }
        offset += step.length;
    }
    return out;
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t ascii = ascii_word_at(text, offset);
        const std::size_t length = ascii != 0 ? ascii : decode_utf8(text, offset).length;
        // In a skipped word each byte is a code point, so its length is also its count.
        count += ascii != 0 ? ascii : 1;
        offset += length;
    }
    return count;
}

std::string_view truncate_utf8_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = decode_utf8(text, end).length;
        // With a limit of 2, "aé" is cut to "a", because é would end at byte 3. Ill-formed
        // subparts are likewise kept or dropped whole.
        if (end + length > max_bytes) break;
        end += length;
    }
    return text.substr(0, end);
}

std::string_view truncate_code_points(std::string_view text, std::size_t max_code_points) {
    std::size_t end = 0;
    // Stops at whichever comes first, the count or the end of the text, so a large limit returns
    // everything and 0 gives an empty view.
    for (std::size_t count = 0; count < max_code_points && end < text.size(); ++count) {
        end += decode_utf8(text, end).length;
    }
    return text.substr(0, end);
}

bool is_white_space(char32_t code_point) {
    // The code points outside the two ranges tested below.
    constexpr std::array<char32_t, 9> kSingles = {0x20,   0x85,   0xA0,   0x1680, 0x2028,
                                                  0x2029, 0x202F, 0x205F, 0x3000};
    if (code_point >= 0x09 && code_point <= 0x0D) return true;
    if (code_point >= 0x2000 && code_point <= 0x200A) return true;
    return std::ranges::find(kSingles, code_point) != kSingles.end();
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const DecodedCodePoint first = decode_utf8(text, 0);
        if (!first.valid || !is_white_space(first.code_point)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        // Back to the start of the last sequence: at most three continuation bytes.
        std::size_t start = text.size() - 1;
        // For a trailing U+3000, E3 80 80, this steps back twice to E3. The limit keeps a long run
        // of continuation bytes from being walked again in full.
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const DecodedCodePoint last = decode_utf8(text, start);
        // The decoded sequence must reach the end exactly. In a space followed by a stray 80,
        // start lands on the space, whose length 1 does not cover both bytes, so trimming stops
        // and the space stays.
        if (!last.valid || start + last.length != text.size() || !is_white_space(last.code_point)) {
            break;
        }
        text.remove_suffix(last.length);
    }
    return text;
}

} // namespace tarvex_platform::text
