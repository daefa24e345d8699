/*
 * Checks which entry of a version list is chosen for an optional requirement, and that a bad
 * requirement is an error and not an empty result.
 */
#include "semver/latest_matching.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_platform::semver {
namespace {

struct Listed {
    std::string version;
    bool yanked = false;
    bool deleted = false;
};

// Folds the three outcomes, an error, no match and a version, into one string so that a table can
// compare them.
std::string choose(const std::vector<Listed>& items, std::optional<std::string_view> wanted) {
    auto chosen = latest_matching_version(std::span<const Listed>(items), wanted);
    if (!chosen) return "error: " + chosen.error().message();
    return chosen->value_or("<none>");
}

TEST(LatestMatchingVersion, PicksTheHighestAdmittedReleaseAsListed) {
    // Three entries rank above 1.1.0 yet lose to it without a requirement: one is yanked, one is
    // deleted and one is a pre-release.
    const std::vector<Listed> listed = {
        {"1.0.0"}, {"1.2.0", true}, {"1.1.0"}, {"2.0.0-beta.1"}, {"1.3.0", false, true}};
    struct Case {
        std::vector<Listed> items;
        std::optional<std::string_view> requirement;
        std::string chosen;
    };
    // Entries that are not versions are passed over and do not fail the call. The result is the
    // text as listed, build metadata included.
    const Case cases[] = {
        {listed, std::nullopt, "1.1.0"},
        {listed, "*", "1.1.0"},
        {listed, ">=2.0.0-beta.1", "2.0.0-beta.1"},
        {listed, "^1.0.0", "1.1.0"},
        {listed, "<1.1.0", "1.0.0"},
        {{{"not a version"}, {"1.x"}}, std::nullopt, "<none>"},
        {{{"bad"}, {"0.1.0"}}, std::nullopt, "0.1.0"},
        {{}, std::nullopt, "<none>"},
        {{{"1.0.0+first"}, {"1.0.0+first"}, {"0.9.0"}}, std::nullopt, "1.0.0+first"},
        {{{"v1.0.0"}, {"1.0.0+b"}, {"1.0.0+a"}}, std::nullopt, "1.0.0+b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement.value_or("<no requirement>"));
        EXPECT_EQ(choose(c.items, c.requirement), c.chosen);
    }
}

TEST(LatestMatchingVersion, ARequirementThatDoesNotParseFailsEvenOverNothing) {
    EXPECT_TRUE(choose({}, ">>1").starts_with("error: ")) << choose({}, ">>1");
    // An empty requirement is an error, unlike nullopt, which stands for no requirement at all.
    EXPECT_TRUE(choose({{"1.0.0"}}, "").starts_with("error: "));
}

} // namespace
} // namespace tarvex_platform::semver
