/*
 * Checks UTF-8 validation, repair, decoding, encoding, counting, truncation and trimming. The
 * functions have to agree on where a sequence starts and ends, because a cut or ill-formed one
 * must count, be replaced or stop a trim in a consistent way. Expected bytes are mostly written as
 * hex escapes, so the boundaries can be read from the tables.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_platform::text {
namespace {

using namespace std::string_view_literals;

TEST(Utf8, FindsTheFirstInvalidByte) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::optional<std::size_t> first_invalid;
    };
    // The expected position is the first byte of the bad sequence: "abc" followed by the cut E2 82
    // gives 3. The sv suffix takes the length from the literal, so the text with a NUL in it is
    // checked in full instead of ending at "a".
    const Case kCases[] = {
        {"empty", ""sv, std::nullopt},
        {"ascii longer than a word", "hello, brave new world"sv, std::nullopt},
        {"two three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"sv, std::nullopt},
        {"largest code point", "\xf4\x8f\xbf\xbf"sv, std::nullopt},
        {"nul is valid", "a\0b"sv, std::nullopt},
        {"stray continuation after a word", "abcdefgh\x80"sv, 8},
        {"overlong slash", "a\xc0\xaf"sv, 1},
        {"overlong three bytes", "\xe0\x80\xaf"sv, 0},
        {"surrogate", "ok\xed\xa0\x80"sv, 2},
        {"past U+10FFFF", "\xf4\x90\x80\x80"sv, 0},
        {"lead byte F5", "\xf5\x80\x80\x80"sv, 0},
        {"truncated at the end", "abc\xe2\x82"sv, 3},
        {"lead followed by ascii", "\xc3("sv, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid);
        // is_valid_utf8 must give the same verdict as the search, including for empty text, which
        // is valid.
        EXPECT_EQ(is_valid_utf8(c.text), !c.first_invalid.has_value());
    }
}

TEST(Utf8, LossyFormReplacesEachMaximalSubpartOnce) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string_view expected;
    };
    // E2 82 is the start of a valid sequence, so it is replaced as one unit. After ED only 80 to
    // 9F may follow, so in ED A0 80 no two bytes belong together and each gets its own U+FFFD.
    constexpr Case kCases[] = {
        {"valid text unchanged", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"truncated three-byte sequence is one replacement", "a\xe2\x82z", "a\xef\xbf\xbdz"},
        {"two stray continuations are two replacements", "\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate bytes are three replacements", "\xed\xa0\x80",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"bad lead then valid text", "\xff\xc3\xa9", "\xef\xbf\xbd\xc3\xa9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_valid_utf8_lossy(c.text), c.expected);
    }
}

TEST(Utf8, DecodesAndEncodesCodePoints) {
    struct Case {
        char32_t code_point;
        std::string_view bytes;
    };
    constexpr Case kCases[] = {
        {U'A', "A"},
        {U'\u00e9', "\xc3\xa9"},
        {U'\u20ac', "\xe2\x82\xac"},
        {U'\U0001F600', "\xf0\x9f\x98\x80"},
        {U'\U0010FFFF', "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : kCases) {
        // The cast is needed because C++20 deletes the stream operator that would print a char32_t
        // to a narrow stream.
        SCOPED_TRACE(static_cast<unsigned>(c.code_point));
        std::string encoded;
        append_utf8(encoded, c.code_point);
        EXPECT_EQ(encoded, c.bytes);
        const DecodedCodePoint decoded = decode_utf8(c.bytes, 0);
        EXPECT_TRUE(decoded.valid);
        EXPECT_EQ(decoded.code_point, c.code_point);
        // The length must cover the whole encoding, since a caller stepping through text would add
        // it to reach the next code point.
        EXPECT_EQ(decoded.length, c.bytes.size());
    }
}

// Surrogates are rejected by default and have to be asked for. The same three bytes then decode to
// D800, with a length of 3.
TEST(Utf8, SurrogatesDecodeOnlyWhenAccepted) {
    constexpr std::string_view kLeadSurrogate = "\xed\xa0\x80";
    EXPECT_FALSE(decode_utf8(kLeadSurrogate, 0).valid);
    const DecodedCodePoint accepted = decode_utf8(kLeadSurrogate, 0, Surrogates::Accepted);
    EXPECT_TRUE(accepted.valid);
    EXPECT_EQ(accepted.code_point, 0xD800U);
    EXPECT_EQ(accepted.length, 3U);
}

TEST(Utf8, CountsCodePoints) {
    EXPECT_EQ(count_code_points(""), 0U);
    EXPECT_EQ(count_code_points("abc"), 3U);
    EXPECT_EQ(count_code_points("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"), 5U);
    // The cut E2 82 counts as one, matching the single U+FFFD that the lossy form writes for it.
    EXPECT_EQ(count_code_points("a\xe2\x82z"), 3U) << "a truncated sequence counts once";
}

TEST(Utf8, TruncatesOnlyAtSequenceBoundaries) {
    // The sequences take 1, 2, 3 and 4 bytes, so the text may be cut after 0, 1, 3, 6 or 10 bytes.
    constexpr std::string_view kText = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a é € 😀
    struct Case {
        std::size_t max_bytes;
        std::string_view expected;
    };
    // A limit inside a sequence falls back to the boundary before it: 5 gives 3 bytes and 9 gives
    // 6. A limit beyond the end returns the whole text.
    constexpr Case kCases[] = {
        {0, ""},
        {1, "a"},
        {2, "a"},
        {3, "a\xc3\xa9"},
        {5, "a\xc3\xa9"},
        {6, "a\xc3\xa9\xe2\x82\xac"},
        {9, "a\xc3\xa9\xe2\x82\xac"},
        {10, kText},
        {100, kText},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.max_bytes);
        EXPECT_EQ(truncate_utf8_bytes(kText, c.max_bytes), c.expected);
    }
    EXPECT_EQ(truncate_code_points(kText, 0), "");
    // Here the limit counts code points, not bytes: 2 keeps 'a' and the two-byte é, 3 bytes in
    // all.
    EXPECT_EQ(truncate_code_points(kText, 2), "a\xc3\xa9");
    EXPECT_EQ(truncate_code_points(kText, 3), "a\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(truncate_code_points(kText, 9), kText);
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAndStopsAtIllFormedBytes) {
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    // U+2000 and U+200A are the ends of a run of space characters, and U+200B lies just past it.
    // E2 80 could begin U+2028, but without its last byte it is not white space and stays.
    const Case kCases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {" ab cd\n", "ab cd"},
        {"\u00a0\u3000ab\u2029\u205f", "ab"},
        {"\u2000\u200aab", "ab"},
        {"ab\u200b", "ab\u200b"}, // a zero-width space is not white space
        {"\xff ", "\xff"},
        {" \xe2\x80", "\xe2\x80"}, // a cut sequence at the end
        {"\xa0"
         "ab",
         "\xa0"
         "ab"}, // a lone continuation byte, not U+00A0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim_white_space(c.text), c.trimmed);
    }
}

} // namespace
} // namespace tarvex_platform::text
