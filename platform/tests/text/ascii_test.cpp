/*
 * Checks that the ASCII helpers change, match or trim ASCII characters only and leave other bytes
 * as they are.
 */
#include "text/ascii.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::text {
namespace {

TEST(Ascii, LowercasesOnlyAsciiLetters) {
    // '@', '[', '`' and '{' lie just outside the ranges A-Z and a-z, so a range bound that is off
    // by one shows up here.
    EXPECT_EQ(to_ascii_lowercase("Hello, WORLD 42 @[`{"), "hello, world 42 @[`{");
    EXPECT_EQ(to_ascii_lowercase("\xc3\x89T\xc3\x89"), "\xc3\x89t\xc3\x89") << "É is left alone";
    static_assert(to_ascii_lowercase('Z') == 'z' && to_ascii_lowercase('[') == '[');
}

TEST(Ascii, ComparesIgnoringAsciiCaseOnly) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    // '@' (0x40) and '`' (0x60) differ by 0x20, just as 'A' and 'a' do, so ignoring that bit
    // without checking for a letter would make "a@" equal "A`".
    constexpr Case kCases[] = {
        {"CON", "con", true}, {"Com1", "cOM1", true},          {"con", "con ", false},
        {"", "", true},       {"\xc3\x89", "\xc3\xa9", false}, {"a@", "A`", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal);
    }
}

TEST(Ascii, TrimsSpacesTabsAndLineEndsOnly) {
    EXPECT_EQ(trim_ascii_white_space(""), "");
    EXPECT_EQ(trim_ascii_white_space(" \t\r\n"), "");
    EXPECT_EQ(trim_ascii_white_space("\t>= 1.2 \r\n"), ">= 1.2");
    EXPECT_EQ(trim_ascii_white_space("\va b\f"), "\va b\f");
    EXPECT_EQ(trim_ascii_white_space("\u00a0x"), "\u00a0x");
}

} // namespace
} // namespace tarvex_platform::text
