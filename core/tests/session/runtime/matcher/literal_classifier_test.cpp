/*
 * Checks which patterns can be treated as plain text, with or without anchors, instead of being
 * run as expressions. One table serves two tests: the first compares the classifier's answer, and
 * the second compiles each accepted pattern and requires the engine to match exactly that text.
 */
#include "session/runtime/matcher/literal_classifier.hpp"

#include "session/runtime/matcher/regex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_core::session::runtime::matcher {
namespace {

struct Case {
    std::string_view pattern;
    std::optional<std::string_view> literal;
};

// An empty optional means the pattern must stay an expression. A closing bracket or brace that
// closes nothing is plain text, but an opening brace rules the pattern out even where it starts no
// repetition, as in "a{".
constexpr Case kCases[] = {
    {"hello", "hello"},
    {"a\\.b", "a.b"},
    {"You say, 'hi'", "You say, 'hi'"},
    {"\\[Newbie\\]", "[Newbie]"},
    {"\\[Newbie]", "[Newbie]"},
    {"100% sure}", "100% sure}"},
    {"100% {sure}", std::nullopt},
    {"#tag and spaces", "#tag and spaces"},
    {"\\^\\$\\.\\|\\?\\*\\+\\(\\)\\{\\\\", "^$.|?*+(){\\"},
    {"café 日本", "café 日本"},
    {"", std::nullopt},
    {"a.b", std::nullopt},
    {"^abc", std::nullopt},
    {"abc$", std::nullopt},
    {"a|b", std::nullopt},
    {"(a)", std::nullopt},
    {"a*", std::nullopt},
    {"a+", std::nullopt},
    {"a?", std::nullopt},
    {"a{2}", std::nullopt},
    {"a{", std::nullopt},
    {"[ab]", std::nullopt},
    {"(?i)hello", std::nullopt},
    {"\\d", std::nullopt},
    {"\\n", std::nullopt},
    {"\\Qa.b\\E", std::nullopt},
    {"abc\\", std::nullopt},
    {"\\é", std::nullopt},
    {"caf\xc3", std::nullopt},
};

TEST(LiteralClassifier, TakesOnlyPlainTextAsALiteral) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(literal_text_of(c.pattern), c.literal);
    }
}

TEST(LiteralClassifier, ALiteralMeansWhatTheExpressionMeans) {
    for (const Case& c : kCases) {
        if (!c.literal) continue;
        SCOPED_TRACE(c.pattern);
        Result<Regex> regex = Regex::compile(c.pattern);
        ASSERT_TRUE(regex.has_value());
        // The angle brackets put the literal away from both ends of the text, and group 0 must
        // then be the literal itself, neither shorter nor longer.
        const auto groups = regex->captures(std::string("<") + std::string(*c.literal) + ">");
        ASSERT_TRUE(groups.has_value());
        EXPECT_EQ(groups->front().text, *c.literal);
    }
}

TEST(LiteralClassifier, RecognisesAnchoredLiterals) {
    struct AnchoredCase {
        std::string_view pattern;
        std::optional<AnchoredLiteral> expected;
    };
    // An escaped dollar is text, not an anchor, so "cost\\$" has no anchored form. In "^\\\\$" the
    // backslash escapes the second backslash, which leaves the dollar as a real anchor around a
    // one-character literal. Anchors with nothing between them are refused.
    const AnchoredCase cases[] = {
        {"^You are hungry", AnchoredLiteral{"You are hungry", LiteralAnchor::Start}},
        {"tells you$", AnchoredLiteral{"tells you", LiteralAnchor::End}},
        {"^Ok$", AnchoredLiteral{"Ok", LiteralAnchor::Whole}},
        {"^a\\.b$", AnchoredLiteral{"a.b", LiteralAnchor::Whole}},
        {"^\\\\$", AnchoredLiteral{"\\", LiteralAnchor::Whole}},
        {"cost\\$", std::nullopt}, // a plain literal
        {"hello", std::nullopt},
        {"^a.b", std::nullopt},
        {"^", std::nullopt},
        {"^$", std::nullopt},
        {"^(?i)x", std::nullopt},
    };
    for (const AnchoredCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(anchored_literal_of(c.pattern), c.expected);
    }
}

} // namespace
} // namespace tarvex_core::session::runtime::matcher
