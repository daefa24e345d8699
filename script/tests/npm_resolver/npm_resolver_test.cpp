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

TEST(NpmRegistryUrl, KeepsUsableUrlsWithOneTrailingSlashAndFallsBackOtherwise) {
    struct Case {
        std::optional<std::string_view> configured;
        std::string_view expected;
    };
    const Case cases[] = {
        {std::nullopt, kDefaultRegistryUrl},
        {"https://npm.example.org", "https://npm.example.org/"},
        {"https://npm.example.org/", "https://npm.example.org/"},
        {"https://npm.example.org/mirror//", "https://npm.example.org/mirror//"},
        {"http://127.0.0.1:4873", "http://127.0.0.1:4873/"},
        {"http://localhost:4873/", "http://localhost:4873/"},
        {"http://[::1]:4873", "http://[::1]:4873/"},
        {"", kDefaultRegistryUrl},
        {"registry/relative", kDefaultRegistryUrl},
        {"https://", kDefaultRegistryUrl},
        {"ftp://npm.example.org/", kDefaultRegistryUrl},
        // Package documents carry the digests tarballs are checked against: never in clear.
        {"http://npm.example.org/", kDefaultRegistryUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.value_or("<unset>"));
        EXPECT_EQ(registry_url_from(c.configured), c.expected);
    }
}

TEST(NpmResolver, CreatesTheCacheFolderAndAcceptsAnExistingOne) {
    tarvex_testing::TempDir home;
    for (int round = 0; round < 2; ++round) {
        auto resolver = create_npm_resolver(home.path() / "data");
        ASSERT_THAT(resolver, IsOk());
        EXPECT_EQ((*resolver)->cache_root(), home.path() / "data" / "npm");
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
