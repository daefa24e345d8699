/*
 * Checks, without a runtime, how specifiers become URLs and how file paths turn into file URLs and
 * back. Resolution goes through a table in which "URIError" stands for a refusal.
 */
#include "modules/specifier.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tarvex_jsrt::modules {
namespace {

TEST(ResolveRelative, JoinsRelativePathsAndRefusesBareNames) {
    struct Case {
        std::string_view specifier;
        std::string_view referrer;
        std::string_view expected; // "URIError" for a refusal
    };
    constexpr std::string_view kBase = "file:///work/";
    // Surplus ".." segments stop at the root. The specifier keeps its own query and fragment,
    // while the referrer's query is dropped. An empty or "." referrer falls back to kBase, and a
    // full URL ignores the referrer.
    constexpr Case kCases[] = {
        {"./a.js", "file:///x/y/main.js", "file:///x/y/a.js"},
        {"../a.js", "file:///x/y/main.js", "file:///x/a.js"},
        {"../../../../a.js", "file:///x/y/main.js", "file:///a.js"},
        {"/abs/a.js", "file:///x/y/main.js", "file:///abs/a.js"},
        {"./a/./b/../c.js?v=1#top", "file:///x/main.js", "file:///x/a/c.js?v=1#top"},
        {"./my file.js", "file:///x/main.js", "file:///x/my%20file.js"},
        {"./b.js", "https://host:8080/dir/a.js?q", "https://host:8080/dir/b.js"},
        {"./b.js", "tarvex-pkg:///owner/name/1.0.0/mod.js", "tarvex-pkg:///owner/name/1.0.0/b.js"},
        {"./b.js", "", "file:///work/b.js"},
        {"./b.js", ".", "file:///work/b.js"},
        {"https://example.com/m.js", "file:///x/main.js", "https://example.com/m.js"},
        {"node:fs", "file:///x/main.js", "node:fs"},
        {"lodash", "file:///x/main.js", "URIError"},
        {"a/b.js", "file:///x/main.js", "URIError"},
        {"./b.js", "ext:core/ops", "URIError"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.specifier) + " from " + std::string(c.referrer));
        ResolveResult resolved = resolve_relative(c.specifier, c.referrer, kBase);
        // For a refusal only the class of the error is compared, not its wording.
        if (c.expected == "URIError") {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error().error_class, ops::ErrorClass::URIError);
        } else {
            ASSERT_TRUE(resolved) << resolved.error().message;
            EXPECT_EQ(*resolved, c.expected);
        }
    }
}

TEST(FileUrls, RoundTripPathsWithReservedCharacters) {
    // Non-ASCII characters are encoded by their UTF-8 bytes, so ü becomes %C3%BC. The space and
    // the braces are encoded as well, and the slashes stay.
    const std::filesystem::path path = "/tmp/a dir/ünï{x}.js";
    const std::string url = file_url_from_path(path);
    EXPECT_EQ(url, "file:///tmp/a%20dir/%C3%BCn%C3%AF%7Bx%7D.js");
    auto back = path_from_file_url(url);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, path);
    // A URL that names a host has no local path.
    EXPECT_FALSE(path_from_file_url("file://remote/share/a.js"));
    EXPECT_EQ(path_from_file_url("https://x/a.js").error().message,
              "unsupported module scheme https: https://x/a.js");
}

} // namespace
} // namespace tarvex_jsrt::modules
