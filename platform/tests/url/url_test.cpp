#include "url/url.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarvex_platform::url {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(ParseUrl, NormalisesWhatItReads) {
    struct Case {
        std::string_view input;
        std::string_view text;
        std::string_view host;
        std::optional<std::uint16_t> port;
    };
    const Case kCases[] = {
        {"HTTP://ExAmple.COM:80/a/../b/./c?x=1#f", "http://example.com/b/c?x=1#f", "example.com",
         std::nullopt},
        {"https://example.com:8443", "https://example.com:8443/", "example.com", 8443},
        {"https://b\xC3\xBC"
         "cher.de/\xC3\xB6",
         "https://xn--bcher-kva.de/%C3%B6", "xn--bcher-kva.de", std::nullopt},
        // Full-width letters fold to ASCII, as a browser would resolve them.
        {"http://\xEF\xBD\x85\xEF\xBD\x98.com/", "http://ex.com/", "ex.com", std::nullopt},
        {"http://ex%41mple.com/", "http://example.com/", "example.com", std::nullopt},
        {"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", std::nullopt},
        {"http://[::1]:99/", "http://[::1]:99/", "[::1]", 99},
        {"https://h.org/a b?q=a b", "https://h.org/a%20b?q=a%20b", "h.org", std::nullopt},
        // The user info hides the real host from a careless reader, never from the parser.
        {"https://example.com%2F@evil.com/", "https://example.com%2F@evil.com/", "evil.com",
         std::nullopt},
        {"file:///etc/hosts", "file:///etc/hosts", "", std::nullopt},
        // User info is plain ASCII like the rest; bytes that are not UTF-8 read as U+FFFD.
        {"http://tr\xC3\xA9%41:p\xE2\x82@evil.example/",
         "http://tr%C3%A9%41:p%EF%BF%BD@evil.example/", "evil.example", std::nullopt},
        // A path without its slash gains one; "file://x/y" would name the host x.
        {"file:x/y", "file:///x/y", "", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        const Result<Url> url = parse_url(c.input);
        ASSERT_THAT(url, IsOk());
        EXPECT_EQ(url->text, c.text);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
    }
}

TEST(ParseUrl, SplitsTheParts) {
    const Result<Url> url = parse_url("https://user:pw@Host.example:444/p/q?a=1&b=2#top");
    ASSERT_THAT(url, IsOk());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "host.example");
    EXPECT_EQ(url->port, 444);
    EXPECT_EQ(url->path, "/p/q");
    EXPECT_EQ(url->query, "a=1&b=2");
    EXPECT_EQ(url->fragment, "top");
    EXPECT_TRUE(url->has_user_info);

    const Result<Url> file = parse_url("file:///x?q=1#f");
    ASSERT_THAT(file, IsOk());
    EXPECT_EQ(file->text, "file:///x?q=1#f");
    EXPECT_EQ(file->query, "q=1");
    EXPECT_EQ(file->fragment, "f");

    const Result<Url> bare = parse_url("http://h.example");
    ASSERT_THAT(bare, IsOk());
    EXPECT_EQ(bare->path, "/");
    EXPECT_EQ(bare->query, std::nullopt);
    EXPECT_EQ(bare->fragment, std::nullopt);
    EXPECT_FALSE(bare->has_user_info);
}

TEST(ParseUrl, RefusesAmbiguousOrBrokenText) {
    struct Case {
        std::string_view input;
        std::string_view error;
    };
    using namespace std::string_view_literals;
    const Case kCases[] = {
        {"https://example.com\\@evil.com/", "backslash"},
        {"https://evil.com\\.example.com/", "backslash"},
        {"https://exa\tmple.com/", "control character"},
        {"https://example.com/\r\nx", "control character"},
        {"https://example.com/\x7F", "control character"},
        {"https://example.com/\0x"sv, "control character"},
        {"example.com/path", "not a valid URL"},
        {"javascript:alert(1)", "not a valid URL"},
        {"http://h:99999/", "not a valid URL"},
        {"http://exa mple.com/", "not a valid URL"},
        {"http://a\xE2\x80\x8D.com/", "not a valid host"},
        {"", "not a valid URL"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        EXPECT_THAT(parse_url(c.input), HasError(std::string(c.error)));
    }
}

TEST(IsLoopbackHost, KnowsThisMachinesNames) {
    struct Case {
        std::string_view host;
        bool loopback;
    };
    const Case kCases[] = {
        {"localhost", true},
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"[::1]", true},
        {"128.0.0.1", false},
        {"localhost.evil.com", false},
        {"127.0.0.1.nip.io", false},
        {"example.com", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(is_loopback_host(c.host), c.loopback);
    }
}

} // namespace
} // namespace tarvex_platform::url
