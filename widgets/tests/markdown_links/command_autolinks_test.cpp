/*
 * Runs a table of Markdown sources through `expand_command_autolinks` and compares the rewritten
 * text exactly, spaces and line ends included. A row without expected text requires an empty
 * optional, so returning an equal copy of the source would fail.
 */
#include "markdown_links/command_autolinks.hpp"

#include <gtest/gtest.h>

namespace tarvex_widgets::markdown_links {
namespace {

TEST(CommandAutolinks, ExpandsBareOpenTagsAndLeavesEverythingElseByteForByte) {
    struct Case {
        std::string_view source;
        std::optional<std::string_view> expanded; // none: unchanged
    };
    // Context decides as much as spelling: `<say hi!>` stays as it is in running text, yet is
    // expanded on the line after `<div>`, because a CommonMark HTML block runs on to the next
    // blank line.
    const Case cases[] = {
        {"<look>", "[look](<look>)"},
        {"  go <go north> now\n", "  go [go north](<go north>) now\n"},
        {"<go  north >", "[go  north ](<go  north >)"},
        {"<go2 north> <br>", "[go2 north](<go2 north>) [br](<br>)"},
        {"<div>\n<say hi!>\n", "[div](<div>)\n[say hi!](<say hi!>)\n"},
        {"<say hi!> in text", std::nullopt},
        {"<kill goblin 2>", std::nullopt},
        {"<a href=\"x\"> <a b='c'> <x=1>", std::nullopt},
        {"</div> <!-- note --> <br/> <?php ?> <!DOCTYPE html>", std::nullopt},
        {"`<look>` and \\<look>", std::nullopt},
        {"```\n<look>\n```\n\n    <look>\n", std::nullopt},
        {"---\ntitle: <look>\n---\nbody", std::nullopt},
        {"<https://example.org> <me@example.org>", std::nullopt},
        {"<1up>", std::nullopt},
        {"no brackets at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::optional<std::string> expanded = expand_command_autolinks(c.source);
        // Must be fatal: the comparison below dereferences `c.expanded`, which is undefined when
        // only the result holds a value.
        ASSERT_EQ(expanded.has_value(), c.expanded.has_value()) << expanded.value_or("");
        if (expanded) {
            EXPECT_EQ(*expanded, *c.expanded);
        }
    }
}

} // namespace
} // namespace tarvex_widgets::markdown_links
