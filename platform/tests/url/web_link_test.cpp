#include "url/web_link.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::url {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(CheckWebLink, OpensOnlyHttpAndHttpsWithAHost) {
    struct Case {
        std::string_view input;
        bool accepted;
    };
    const Case kCases[] = {
        {"https://example.com/a", true}, {"HTTP://example.com", true},
        {"ftp://example.com/", false},   {"file:///etc/passwd", false},
        {"ws://example.com/", false},    {"mailto:a@example.com", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(check_web_link(c.input).has_value(), c.accepted);
    }
    EXPECT_THAT(check_web_link("file:///x"), HasError("only http and https"));
}

TEST(CheckWebLink, HandsOnTheNormalisedTextWhoseHostWasChecked) {
    const Result<WebLink> link = check_web_link("https://EXAMPLE.com%2F@Evil.COM/a/../b");
    ASSERT_THAT(link, IsOk());
    EXPECT_EQ(link->host(), "evil.com");
    // User info keeps its case; only scheme and host are folded.
    EXPECT_EQ(link->text(), "https://EXAMPLE.com%2F@evil.com/b");
}

} // namespace
} // namespace tarvex_platform::url
