/*
 * Checks how a body's bytes become UTF-8 under a named character set, and how that name is read
 * from a content type, with an empty result when there is none.
 */
#include "text/charset.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::text {
namespace {

TEST(Charset, DecodesBodiesAsTheirCharacterSetSays) {
    struct Case {
        std::string bytes;
        std::string_view charset;
        std::string text;
    };
    // A byte order mark outranks the given name and is dropped from the text. An unknown name
    // falls back to UTF-8, where a lone E9 becomes U+FFFD. The UTF-16 strings pass a length of 6
    // because they contain zero bytes.
    const Case cases[] = {
        {"caf\xc3\xa9", "", "café"},
        {"caf\xc3\xa9", "UTF-8", "café"},
        {"caf\xe9", "iso-8859-1", "café"},
        {"caf\xe9", "windows-1252", "café"},
        {"caf\xe9", "no-such-set", "caf\xef\xbf\xbd"},
        {"\xEF\xBB\xBF"
         "ok",
         "iso-8859-1", "ok"},
        {std::string("\xFE\xFF\x00h\x00i", 6), "", "hi"},
        {std::string("\xFF\xFEh\x00i\x00", 6), "utf-8", "hi"},
        {"a\xff"
         "b",
         "utf-8",
         "a\xef\xbf\xbd"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode_to_utf8(c.bytes, c.charset), c.text);
    }
}

TEST(Charset, FindsTheCharsetParameterOfAContentType) {
    EXPECT_EQ(charset_of_content_type("application/json"), "");
    EXPECT_EQ(charset_of_content_type("text/plain; charset=ISO-8859-1"), "ISO-8859-1");
    EXPECT_EQ(charset_of_content_type("text/plain;format=flowed; Charset=\"utf-8\""), "utf-8");
}

} // namespace
} // namespace tarvex_platform::text
