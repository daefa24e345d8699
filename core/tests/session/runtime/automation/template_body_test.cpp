/*
 * Checks how a template body is filled from a match's captures and cut into commands. One table
 * drives fill_template with a body and its expected text; a second drives template_commands with a
 * separator as well. The captures are fixed by hand, so no pattern is matched here.
 */
#include "session/runtime/automation/template_body.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::automation {
namespace {

using Texts = std::vector<std::string>;

// Group 0 is the whole match, group 1 "orc", and the named group "who" also "orc".
const std::vector<CallbackArgument> kCaptures = {
    {"kill the orc", std::nullopt}, {"orc", std::nullopt}, {"orc", "who"}};

TEST(FillTemplate, ReplacesReferencesWithCaptures) {
    struct Case {
        std::string_view body;
        std::string_view filled;
    };
    // An index past the last group falls back to fewer digits: with groups 0 to 2, $12 reads as $1
    // followed by a plain 2. In braces, or with no shorter reading, an unknown reference gives
    // nothing, and the square brackets make that empty result visible.
    constexpr Case kCases[] = {
        {"k $1", "k orc"},
        {"k ${1}", "k orc"},
        {"k $who", "k orc"},
        {"k ${who}", "k orc"},
        {"$0!", "kill the orc!"},
        {"$$1", "$1"},
        {"cost 5$", "cost 5$"},
        {"$-x", "$-x"},
        {"a $ b", "a $ b"},
        {"[$9]", "[]"},
        {"[${9}]", "[]"},
        {"[${}]", "[]"},
        {"[${+1}]", "[]"},
        {"${1", "${1"},
        {"$12", "orc2"},
        {"${01}", "orc"},
        {"${99999999999999999999999}", ""},
        {"[$who_x]", "[]"},
        {"$who.", "orc."},
        {"né $1 ü", "né orc ü"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(fill_template(c.body, kCaptures), c.filled);
    }
}

TEST(FillTemplate, GroupThatTookNoPartGivesNothing) {
    const std::vector<CallbackArgument> captures = {{"ab", std::nullopt}, {"", std::nullopt}};
    EXPECT_EQ(fill_template("<$1>", captures), "<>");
}

TEST(TemplateCommands, CutsBeforeFillingSoCapturesNeverAddCommands) {
    const std::vector<CallbackArgument> holding_separator = {{"x;y", std::nullopt},
                                                             {"x;y", std::nullopt}};
    struct Case {
        std::string_view body;
        std::string_view separator;
        const std::vector<CallbackArgument>& captures;
        Texts commands;
    };
    // A newline cuts as well as the separator, and an empty separator leaves the semicolon in
    // place. A trailing newline or an empty body still yields an empty command.
    const Case kCases[] = {
        {"kill $1;loot", ";", kCaptures, {"kill orc", "loot"}},
        {"kill $1;loot", "", kCaptures, {"kill orc;loot"}},
        {"say $1", ";", holding_separator, {"say x;y"}},
        {"say $1\nbow", ";", holding_separator, {"say x;y", "bow"}},
        {"n\n", ";", kCaptures, {"n", ""}},
        {"", ";", kCaptures, {""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(template_commands(c.body, c.captures, c.separator), c.commands);
    }
}

} // namespace
} // namespace tarvex_core::session::runtime::automation
