/*
 * Checks that a percent sign followed by two hex digits of either case becomes one byte, and that
 * any other percent sign is copied through.
 */
#include "text/percent_decode.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::text {
namespace {

TEST(PercentDecode, DecodesHexPairsAndKeepsEveryOtherPercent) {
    struct Case {
        std::string_view text;
        std::string_view decoded;
    };
    // In "%%41" the first percent sign is kept and scanning resumes at the very next character, so
    // "%41" still decodes to 'A'.
    constexpr Case kCases[] = {{"look%20north", "look north"},
                               {"%41%4a%4A", "AJJ"},
                               {"100%", "100%"},
                               {"%4", "%4"},
                               {"%zz%41", "%zzA"},
                               {"%%41", "%A"},
                               {"", ""},
                               {"%C3%A9", "\xC3\xA9"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percent_decode(c.text), c.decoded);
    }
}

} // namespace
} // namespace tarvex_platform::text
