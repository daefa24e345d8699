/*
 * Checks conversion between UTF-8, UTF-16 and WTF-8 in both directions. The strict functions
 * report the position of the first fault, the lossy ones put U+FFFD in its place, and the WTF-8
 * ones carry unpaired surrogates through as three-byte sequences.
 */
#include "text/utf16.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvex_platform::text {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// On well-formed text the strict, lossy and WTF-8 forms must all agree. U+FFFF is the last code
// point that fits in one code unit; U+1F600 needs a surrogate pair.
TEST(Utf16, WellFormedTextConvertsBothWaysInEveryForm) {
    struct Case {
        std::string_view utf8;
        std::u16string_view utf16;
    };
    constexpr Case kCases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"caf\xc3\xa9 \xe2\x82\xac", u"caf\u00e9 \u20ac"},
        {"\xf0\x9f\x98\x80!", u"\U0001F600!"},
        {"\xef\xbf\xbf", u"\uFFFF"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8_to_utf16(c.utf8).value(), c.utf16);
        EXPECT_EQ(utf8_to_utf16_lossy(c.utf8), c.utf16);
        EXPECT_EQ(utf16_to_utf8(c.utf16).value(), c.utf8);
        EXPECT_EQ(utf16_to_utf8_lossy(c.utf16), c.utf8);
        EXPECT_EQ(utf16_to_wtf8(c.utf16), c.utf8);
        EXPECT_EQ(wtf8_to_utf16(c.utf8).value(), c.utf16);
    }
}

TEST(Utf16, InvalidUtf8FailsStrictlyAndIsReplacedLossily) {
    // The position is where the broken sequence starts, not where the input runs out: "ab" fills
    // bytes 0 and 1, so the fault is at 2.
    EXPECT_THAT(utf8_to_utf16("ab\xe2\x82"), HasError("invalid UTF-8 at byte 2"));
    EXPECT_EQ(utf8_to_utf16_lossy("ab\xe2\x82z\xff"), u"ab\uFFFDz\uFFFD");
    EXPECT_THAT(utf8_to_utf16("\xed\xa0\x80"), HasError("invalid UTF-8 at byte 0"))
        << "surrogates are not UTF-8";
}

TEST(Utf16, UnpairedSurrogatesFailStrictlyAndAreReplacedLossily) {
    struct Case {
        std::string_view name;
        std::u16string text;
        std::string_view error;
        std::string_view lossy;
    };
    const Case kCases[] = {
        {"lone lead at the end", u"a" + std::u16string(1, 0xD800), "U+D800 at code unit 1",
         "a\xef\xbf\xbd"},
        {"lone trail", std::u16string(1, 0xDC01) + u"b", "U+DC01 at code unit 0",
         "\xef\xbf\xbd"
         "b"},
        {"trail before lead", std::u16string{0xDC00, 0xD800}, "U+DC00 at code unit 0",
         "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(utf16_to_utf8(c.text), HasError(std::string(c.error)));
        EXPECT_EQ(utf16_to_utf8_lossy(c.text), c.lossy);
    }
}

TEST(Utf16, Wtf8KeepsUnpairedSurrogatesThroughARoundTrip) {
    // The last text is a proper pair followed by a stray trail, so the encoder must join the first
    // two units and still keep the third by itself.
    const std::u16string kTexts[] = {
        u"name" + std::u16string(1, 0xD83D),
        std::u16string{0xDE00, u'x', 0xD800},
        std::u16string{0xD83D, 0xDE00, 0xDC00},
    };
    for (const std::u16string& text : kTexts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::string wtf8 = utf16_to_wtf8(text);
        EXPECT_EQ(wtf8_to_utf16(wtf8).value(), text);
    }
    EXPECT_EQ(utf16_to_wtf8(std::u16string(1, 0xD800)), "\xed\xa0\x80");
    EXPECT_EQ(utf16_to_wtf8(std::u16string{0xD83D, 0xDE00}), "\xf0\x9f\x98\x80")
        << "a pair is one supplementary code point";
}

TEST(Utf16, Wtf8JoinsSeparatelyEncodedHalvesAndRefusesOtherBadBytes) {
    // ED A0 BD is D83D and ED B8 80 is DE00. Encoded apart, they still land next to each other in
    // UTF-16 and form the pair for U+1F600, so this input would not come back byte for byte.
    EXPECT_EQ(wtf8_to_utf16("\xed\xa0\xbd\xed\xb8\x80").value(), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_THAT(wtf8_to_utf16("ok\xc0\xaf"), HasError("invalid UTF-8 at byte 2"));
    // Surrogates are accepted only as complete three-byte sequences; a cut one is still an error.
    EXPECT_THAT(wtf8_to_utf16("\xed\xa0"), HasError("invalid UTF-8 at byte 0"));
}

} // namespace
} // namespace tarvex_platform::text
