#include "npm_resolver/npm_resolver.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string_view>

namespace tarvex_script::npm_resolver {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(NpmRegistryUrl, KeepsUsableUrlsWithOneTrailingSlashAndRefusesOthers) {
    struct Case {
        std::optional<std::string_view> configured;
        std::string expected; // the URL, or "refused: " and the reason
    };
    const Case cases[] = {
        {std::nullopt, std::string(kDefaultRegistryUrl)},
        {"", std::string(kDefaultRegistryUrl)},
        {"https://npm.example.org", "https://npm.example.org/"},
        {"https://npm.example.org/", "https://npm.example.org/"},
        {"https://npm.example.org/mirror//", "https://npm.example.org/mirror//"},
        {"http://127.0.0.1:4873", "http://127.0.0.1:4873/"},
        {"http://localhost:4873/", "http://localhost:4873/"},
        {"http://[::1]:4873", "http://[::1]:4873/"},
        {"registry/relative", "refused: registry/relative is not an absolute https URL"},
        {"https://", "refused: https:// is not an absolute https URL"},
        {"ftp://npm.example.org/", "refused: ftp://npm.example.org/ is not an absolute https URL"},
        // Package documents carry the digests tarballs are checked against: never in clear.
        {"http://npm.example.org/",
         "refused: http://npm.example.org/ uses plain http, which is allowed only to this machine"},
        {"https://user:secret@npm.example.org/",
         "refused: https://user:secret@npm.example.org/ holds credentials"},
        {"\xff", "refused: the value is not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.value_or("<unset>"));
        auto url = registry_url_from(c.configured);
        EXPECT_EQ(url ? *url : "refused: " + url.error(), c.expected);
    }
}

TEST(NpmResolver, CreatesTheCacheFolderAndAcceptsAnExistingOne) {
    tarvex_testing::TempDir home;
    for (int round = 0; round < 2; ++round) {
        auto resolver = create_npm_resolver(home.path() / "data");
        ASSERT_THAT(resolver, IsOk());
        EXPECT_EQ((*resolver)->cache_root(),
                  std::filesystem::canonical(home.path() / "data" / "npm"));
        EXPECT_TRUE(std::filesystem::is_directory(home.path() / "data" / "npm"));
        EXPECT_EQ((*resolver)->system().os, "linux");
    }
}

TEST(NpmResolver, AFileInTheWayOfTheCacheFolderFails) {
    tarvex_testing::TempDir home;
    std::ofstream(home.path() / "npm") << "not a folder";
    EXPECT_THAT(create_npm_resolver(home.path()),
                HasError("failed to create npm cache dir " + (home.path() / "npm").string()));
}

} // namespace
} // namespace tarvex_script::npm_resolver
