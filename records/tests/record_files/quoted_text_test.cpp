#include "record_files/quoted_text.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::record_files {
namespace {

TEST(QuotedText, EscapesWhatWouldHideOrBreakTheText) {
    struct Case {
        std::string_view text;
        std::string_view quoted;
    };
    constexpr Case kCases[] = {
        {"", R"("")"},
        {"plain name", R"("plain name")"},
        {R"(C:\Users\ada)", R"("C:\\Users\\ada")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {"tab\there\r\n", R"("tab\there\r\n")"},
        {std::string_view("nul\0", 4), R"("nul\0")"},
        {"\x1b[0m\x7f", R"("\u{1b}[0m\u{7f}")"},
        {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
        {"bad\xff\xfe", R"("bad\xff\xfe")"},
        {"it's", R"("it's")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quoted_text(c.text), c.quoted);
    }
    EXPECT_EQ(quoted_path("/home/ada/tarvex/ice"), R"("/home/ada/tarvex/ice")");
}

} // namespace
} // namespace tarvex_records::record_files
