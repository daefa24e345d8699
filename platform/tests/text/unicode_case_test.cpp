/*
 * Checks uppercasing of UTF-8 text, where the result can have more letters than the input:
 * "straße" has six and becomes the seven of "STRASSE". An ill-formed byte comes out as U+FFFD.
 */
#include "text/unicode_case.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::text {
namespace {

TEST(UnicodeCase, UpperCasesWithTheFullMapping) {
    struct Case {
        std::string_view text;
        std::string_view upper;
    };
    constexpr Case kCases[] = {
        {"forest", "FOREST"},   {"straße", "STRASSE"},      {"élan", "ÉLAN"}, {"дом", "ДОМ"},
        {"MiXeD 1", "MIXED 1"}, {"a\xff", "A\xef\xbf\xbd"}, {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_unicode_uppercase(c.text), c.upper);
    }
}

} // namespace
} // namespace tarvex_platform::text
