#include "url/encode.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex_platform::url {
namespace {

TEST(EncodePathSegment, EscapesEverythingThatCouldChangeThePath) {
    EXPECT_EQ(encode_path_segment("Abc-1._~"), "Abc-1._~");
    EXPECT_EQ(encode_path_segment("a/b?c#d%e f"), "a%2Fb%3Fc%23d%25e%20f");
    EXPECT_EQ(encode_path_segment(".."), "%2E%2E");
    EXPECT_EQ(encode_path_segment("."), "%2E");
    EXPECT_EQ(encode_path_segment("..."), "...");
    EXPECT_EQ(encode_path_segment("a..b"), "a..b");
    EXPECT_EQ(encode_path_segment("\xC3\xA9"), "%C3%A9");
}

TEST(EncodeNonAscii, EscapesOnlyBytesAboveAscii) {
    EXPECT_EQ(encode_non_ascii("a%41:/?# ~"), "a%41:/?# ~");
    EXPECT_EQ(encode_non_ascii("caf\xC3\xA9\xFF"), "caf%C3%A9%FF");
    EXPECT_EQ(encode_non_ascii(""), "");
}

TEST(EncodeQuery, WritesFormEncodedPairsInOrder) {
    const std::vector<QueryPair> pairs = {
        {"owner", "a b"}, {"name", "x&y=z"}, {"version", "^1.2.*~"}, {"e", "\xC3\xA9"}};
    EXPECT_EQ(encode_query(pairs), "owner=a+b&name=x%26y%3Dz&version=%5E1.2.*%7E&e=%C3%A9");
    EXPECT_EQ(encode_query({}), "");
}

TEST(AppendQuery, AddsPairsBeforeTheFragment) {
    const std::vector<QueryPair> pairs = {{"a", "1"}};
    struct Case {
        std::string_view url;
        std::string_view expected;
    };
    const Case kCases[] = {
        {"https://h/p", "https://h/p?a=1"},
        {"https://h/p?x=2", "https://h/p?x=2&a=1"},
        {"https://h/p?", "https://h/p?a=1"},
        {"https://h/p#frag?x", "https://h/p?a=1#frag?x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(append_query(c.url, pairs), c.expected);
    }
    EXPECT_EQ(append_query("https://h/p", {}), "https://h/p");
}

} // namespace
} // namespace tarvex_platform::url
