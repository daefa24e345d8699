/*
 * Checks the verdict on packages that declare a minimum program version. `check` notes each
 * requirement in one accumulator and then asks for the verdict once, with the program's version
 * fixed at 0.4.1. No value means that all requirements are met; otherwise the result is the
 * message, compared word for word. The order of the requirements matters, because the first one
 * noted is named on a tie.
 */
#include "semver/min_client_version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::semver {
namespace {

// A package that declares nothing has no `text`, which is kept apart from a blank one although
// both pass.
struct Requirement {
    std::string_view package;
    std::optional<std::string_view> text;
};

std::optional<std::string> check(std::initializer_list<Requirement> requirements) {
    MinClientVersionCheck accumulator;
    for (const Requirement& requirement : requirements) {
        note_min_client_version(accumulator, requirement.package, requirement.text);
    }
    return validate_min_version(accumulator, parse("0.4.1").value());
}

// The version 0.4.1 in this message must agree with the one that `check` passes in.
std::string too_new(std::string_view package, std::string_view version) {
    return std::string(package) + " requires tarvex " + std::string(version) +
           " or newer \u2014 this tarvex is 0.4.1; update tarvex to use it";
}

std::string unusable(std::string_view package, std::string_view text) {
    return std::string(package) + " declares an unusable min_tarvex_version (\"" +
           std::string(text) + "\" is not a semver version); the package needs a corrected release";
}

TEST(MinClientVersion, PassesMissingBlankAndMetRequirements) {
    EXPECT_EQ(check({}), std::nullopt);
    // Blank texts count as no requirement, and that includes Unicode blanks such as the
    // ideographic space U+3000.
    EXPECT_EQ(check({{"a", std::nullopt}, {"b", ""}, {"c", " \t\n"}, {"d", "\u3000"}}),
              std::nullopt);
    EXPECT_EQ(check({{"a", "0.4.1"}}), std::nullopt);
    EXPECT_EQ(check({{"a", "0.3.9"}}), std::nullopt);
    // A pre-release ranks below its release, so 0.4.1 already satisfies 0.4.1-rc.1.
    EXPECT_EQ(check({{"a", "0.4.1-rc.1"}}), std::nullopt);
    // Build metadata takes no part in precedence, so it cannot raise a requirement.
    EXPECT_EQ(check({{"a", "0.4.1+build.5"}}), std::nullopt);
}

TEST(MinClientVersion, RefusesRequirementsAboveTheProgram) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    // The message shows the text without the blanks around it, Unicode ones included, but keeps
    // the pre-release and build parts.
    constexpr Case kCases[] = {{"0.4.2", "0.4.2"},
                               {"0.5.0", "0.5.0"},
                               {"1.0.0", "1.0.0"},
                               {"  0.5.0-beta.1+sha.7 ", "0.5.0-beta.1+sha.7"},
                               {"\u00a00.5.0\u2003", "0.5.0"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check({{"kit", c.text}}), too_new("kit", c.shown));
    }
}

TEST(MinClientVersion, NamesTheHighestRequirementAndTheFirstOnATie) {
    EXPECT_EQ(check({{"old", "0.3.0"}, {"new", "0.5.0"}}), too_new("new", "0.5.0"));
    EXPECT_EQ(check({{"new", "0.5.0"}, {"old", "0.3.0"}}), too_new("new", "0.5.0"));
    // An equal requirement does not replace the one already held. In the next line +a and +b rank
    // the same, so the first package is named again.
    EXPECT_EQ(check({{"first", "0.5.0"}, {"second", "0.5.0"}}), too_new("first", "0.5.0"));
    EXPECT_EQ(check({{"first", "0.5.0+a"}, {"second", "0.5.0+b"}}), too_new("first", "0.5.0+a"));
    EXPECT_EQ(check({{"pre", "0.5.0-rc.1"}, {"release", "0.5.0"}}), too_new("release", "0.5.0"));
}

TEST(MinClientVersion, AnUnusableTextWinsAndTheFirstIsNamed) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    // The version must be complete and strict: three numbers, no leading "v", no leading zero, no
    // operator and nothing after it.
    constexpr Case kCases[] = {{"0.5", "0.5"},
                               {" v0.5.0 ", "v0.5.0"},
                               {"01.0.0", "01.0.0"},
                               {">=0.4", ">=0.4"},
                               {"0.4.1 beta", "0.4.1 beta"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check({{"bad", c.text}}), unusable("bad", c.shown));
    }
    // 9.0.0 comes first and is too new, yet the unusable 1.x is reported; of the two unusable
    // texts the earlier one is named.
    EXPECT_EQ(check({{"too-new", "9.0.0"}, {"bad", "1.x"}, {"worse", "nope"}}),
              unusable("bad", "1.x"));
}

} // namespace
} // namespace tarvex_platform::semver
