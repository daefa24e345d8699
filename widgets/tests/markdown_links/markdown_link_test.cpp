/*
 * Checks which label and URL pairs are found in a Markdown source, and in what order.
 * `extract_markdown_links` expands bare command tags before it gathers links, while
 * `collect_markdown_links` takes the source as it stands.
 */
#include "markdown_links/markdown_link.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace tarvex_widgets::markdown_links {

// Found by argument lookup, so failures show the links.
void PrintTo(const MarkdownLink& link, std::ostream* out) {
    *out << "{label: \"" << link.label << "\", url: \"" << link.url << "\"}";
}

namespace {

TEST(MarkdownLinks, ExtractsTheLinksAnElementShowsInDocumentOrder) {
    struct Case {
        std::string_view source;
        std::vector<MarkdownLink> links;
    };
    // An empty label falls back to the destination, and an image inside a link adds nothing to the
    // label. Markdown links cannot nest, so in `[outer <look>](x)` the expanded inner link wins
    // and `x` is lost. A destination with spaces needs angle brackets, which is why `(go north
    // gate)` gives no link. URLs come out with entities and escapes resolved: `x&amp;y` becomes
    // `x&y`.
    const Case cases[] = {
        {"<look>", {{"look", "look"}}},
        {"You see <go north> and <look >.", {{"go north", "go north"}, {"look ", "look "}}},
        {"<say hi!> <kill goblin 2> <a href=\"x\">", {}},
        {"[north gate](<go north gate>)", {{"north gate", "go north gate"}}},
        {"[north gate](go north gate)", {}},
        {"[](<look>)", {{"look", "look"}}},
        {"[*big* `code` **x**](x)", {{"big code x", "x"}}},
        {"[two\nlines](x)", {{"two lines", "x"}}},
        {"[![map](map.png) word](x)", {{" word", "x"}}},
        {"[a](x&amp;y \"title\") [b](c\\)d)", {{"a", "x&y"}, {"b", "c)d"}}},
        {"[ref][r]\n\n[r]: <go home>", {{"ref", "go home"}}},
        {"<https://example.org>", {{"https://example.org", "https://example.org"}}},
        {"<me@example.org>", {{"me@example.org", "me@example.org"}}},
        {"- [a](1)\n\n> [b](2)\n\n| h |\n|---|\n| [c](3) |\n",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"[outer <look>](x)", {{"look", "look"}}},
        {"<div>\n<say hi!>\n", {{"div", "div"}, {"say hi!", "say hi!"}}},
        {"<div class=\"x\">\n<say hi!>\n", {}},
        {"`<look>` \\<look>\n\n```\n<look>\n```\n", {}},
        {"---\nexits: <look>\n---\n<look>", {{"look", "look"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(extract_markdown_links(c.source), c.links);
    }
}

TEST(MarkdownLinks, CollectingDoesNotExpandCommands) {
    // Without expansion `<look>` is plain inline HTML; the second source is the form that
    // expansion would give it.
    EXPECT_TRUE(collect_markdown_links("<look>").empty());
    EXPECT_EQ(collect_markdown_links("[look](<look>)"),
              (std::vector<MarkdownLink>{{"look", "look"}}));
}

} // namespace
} // namespace tarvex_widgets::markdown_links
