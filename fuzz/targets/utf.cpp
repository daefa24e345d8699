// UTF-8, UTF-16 and WTF-8 conversions. The input is read both as UTF-8 text and as UTF-16
// code units (two bytes each, low byte first). Strict conversions succeed exactly on
// well-formed text and round-trip; lossy ones always give well-formed text; WTF-8 carries any
// UTF-16 through; the decoder, counters and truncators agree with each other.
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "text/utf16.hpp"
#include "text/utf8.hpp"

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace {

namespace text = tarvex_platform::text;
using tarvex_fuzz::require;

// UTF-16 surrogates fill 0xD800 to 0xDFFF: high halves end just below kFirstLowSurrogate, low
// halves run from there to the last bound.
constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastLowSurrogate = 0xDFFF;

// A reference that does not use the library under test: a unit outside the surrogate range stands
// alone, a high surrogate needs a low one right after it, and a low one met first is an error. So
// {0xD83D, 0xDE00} passes, while {0xDE00} and {0xD83D, 0x0041} fail. Empty text is well-formed.
bool is_well_formed_utf16(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit < kFirstHighSurrogate || unit > kLastLowSurrogate) continue;
        if (unit >= kFirstLowSurrogate) return false;
        // The size test has to come first: it refuses a high surrogate in the last place and keeps
        // units[i + 1] inside the text.
        if (i + 1 == units.size() || units[i + 1] < kFirstLowSurrogate ||
            units[i + 1] > kLastLowSurrogate) {
            return false;
        }
        // Steps over the low half just checked; otherwise the next round would meet it alone and
        // refuse a good pair.
        ++i;
    }
    return true;
}

// Takes any bytes, valid or not; `valid` then decides which of the checks demand an exact result.
// `limit` serves both truncators, once as bytes and once as code points.
void check_utf8(std::string_view bytes, std::size_t limit) {
    const bool valid = text::is_valid_utf8(bytes);
    const std::optional<std::size_t> first_invalid = text::first_invalid_utf8(bytes);
    require(valid == !first_invalid.has_value(), "validity and the first invalid offset agree");
    if (first_invalid) {
        require(*first_invalid < bytes.size() &&
                    text::is_valid_utf8(bytes.substr(0, *first_invalid)),
                "text before the first invalid offset is valid");
    }
    auto utf16 = text::utf8_to_utf16(bytes);
    require(utf16.has_value() == valid, "strict UTF-8 to UTF-16 succeeds exactly on valid text");
    // Ill-formed text has no strict result to send back, so only the lossy checks further down
    // cover it.
    if (utf16) {
        auto back = text::utf16_to_utf8(*utf16);
        require(back && *back == bytes, "valid UTF-8 survives a trip through UTF-16");
        auto wtf16 = text::wtf8_to_utf16(bytes);
        require(wtf16 && *wtf16 == *utf16, "valid UTF-8 reads the same as WTF-8");
    }
    const std::string lossy = text::to_valid_utf8_lossy(bytes);
    require(text::is_valid_utf8(lossy), "lossy conversion gives valid UTF-8");
    require(!valid || lossy == bytes, "lossy conversion keeps valid text");
    // Lossy text is expected to convert strictly, so the empty fallback only stands in for a
    // failed conversion, which has no value to compare.
    require(text::utf8_to_utf16_lossy(bytes) == text::utf8_to_utf16(lossy).value_or(u""),
            "lossy UTF-16 is the UTF-16 of the lossy UTF-8");

    std::size_t steps = 0;
    for (std::size_t at = 0; at < bytes.size(); ++steps) {
        const text::DecodedCodePoint decoded = text::decode_utf8(bytes, at);
        // The lower bound makes the loop end, since a step of length 0 would never advance; the
        // upper one keeps `at` from passing the end of the text.
        require(decoded.length >= 1 && decoded.length <= 4 && at + decoded.length <= bytes.size(),
                "a decode step takes one to four bytes of the text");
        at += decoded.length;
    }
    const std::size_t code_points = text::count_code_points(bytes);
    require(code_points == steps, "counting agrees with decoding step by step");
    // Decoding takes one step for each ill-formed part, so replacing each by a single character
    // must leave the count alone. For 'a', 0xFF, 'b' that is three steps before and three code
    // points after.
    require(text::count_code_points(lossy) == code_points,
            "each ill-formed part becomes one replacement character");

    const std::string_view by_bytes = text::truncate_utf8_bytes(bytes, limit);
    // Comparing data pointers shows that the result is a view of the input's own start, even when
    // the limit is 0 and the view is empty.
    require(by_bytes.data() == bytes.data() && by_bytes.size() <= limit,
            "byte truncation gives a prefix within the limit");
    // Asked of valid text only, because a prefix of ill-formed text may itself be ill-formed.
    require(!valid || text::is_valid_utf8(by_bytes), "byte truncation never cuts a character");
    const std::string_view by_points = text::truncate_code_points(bytes, limit);
    // With five code points in the text, a limit of 3 must keep three and a limit of 9 all five.
    require(by_points.data() == bytes.data() &&
                text::count_code_points(by_points) == std::min(limit, code_points),
            "code point truncation keeps that many code points");
    const std::string_view trimmed = text::trim_white_space(bytes);
    // An empty result may point anywhere; any other must lie wholly within the input's memory.
    require(trimmed.empty() || (trimmed.data() >= bytes.data() &&
                                trimmed.data() + trimmed.size() <= bytes.data() + bytes.size()),
            "trimming gives a part of the text");
}

void check_utf16(std::u16string_view units) {
    const std::string wtf8 = text::utf16_to_wtf8(units);
    auto back = text::wtf8_to_utf16(wtf8);
    // Unpaired surrogates must come back too, so this check has no well-formedness condition.
    require(back && *back == units, "any UTF-16 survives a trip through WTF-8");
    auto utf8 = text::utf16_to_utf8(units);
    require(utf8.has_value() == is_well_formed_utf16(units),
            "strict UTF-16 to UTF-8 succeeds exactly on well-formed UTF-16");
    if (utf8) {
        require(*utf8 == wtf8, "well-formed UTF-16 gives the same UTF-8 and WTF-8");
        require(text::utf8_to_utf16(*utf8).value_or(u"") == units,
                "well-formed UTF-16 survives a trip through UTF-8");
    }
    require(text::is_valid_utf8(text::utf16_to_utf8_lossy(units)),
            "lossy UTF-16 to UTF-8 gives valid UTF-8");
}

// The comparison is between code units, not bytes, so the rewritten WTF-8 need not match the input
// byte for byte.
void check_wtf8(std::string_view bytes) {
    auto units = text::wtf8_to_utf16(bytes);
    if (!units) return;
    auto again = text::wtf8_to_utf16(text::utf16_to_wtf8(*units));
    require(again && *again == *units, "WTF-8 read and written again reads the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte picks a limit from 0 to size, both included: with size 4 and a first byte of
    // 11 it is 11 % 5 = 1. Empty input has no first byte to read, hence the separate case.
    check_utf8(bytes, size == 0 ? 0 : data[0] % (size + 1));
    check_wtf8(bytes);
    std::u16string units;
    // An odd last byte is dropped, so 5 bytes give two units and each u16() call has two bytes to
    // take.
    tarvex_fuzz::InputReader input(data, size - size % 2);
    while (!input.empty())
        units.push_back(static_cast<char16_t>(input.u16()));
    check_utf16(units);
    return 0;
}
