/*
 * Parses short Markdown texts and checks the tree of blocks and inline runs that comes back. The
 * first test reads one document holding eight blocks and addresses them by position, so inserting
 * a block in its source shifts the indexes after it. The second checks that HTML tags come through
 * as literal text.
 */
#include "markdown/document.hpp"

#include <gtest/gtest.h>

namespace tarvex_toolkit::markdown {
namespace {

// Throws when the index is past the end or the block is of another kind, which fails the test. The
// reference points into the document, which must stay alive.
template <typename T> const T& block(const Document& document, std::size_t index) {
    return std::get<T>(document.blocks.at(index).content);
}

TEST(MarkdownParse, ReadsBlocksAndInlineMarkup) {
    const auto document =
        parse("# Title\n\n"
              "Some **bold**, *soft*, `code` and [a link](https://example.org) &amp; more.\n\n"
              "```js\nlet x = 1;\n\nx += 2;\n```\n\n"
              "3. three\n4. four\n\n"
              "- [x] done\n- [ ] open\n\n"
              "> quoted\n\n"
              "---\n\n"
              "| Name | Size |\n|:-----|-----:|\n| a | 1 |\n| b | 2 |\n");
    ASSERT_EQ(document->blocks.size(), 8u);

    EXPECT_EQ(block<Heading>(*document, 0).level, 1);
    EXPECT_EQ(plain_text(block<Heading>(*document, 0).content), "Title");

    const Inlines& runs = block<Paragraph>(*document, 1).content;
    EXPECT_EQ(plain_text(runs), "Some bold, soft, code and a link & more.");
    // Matches a run's entire text, so each marked-up word has to be a run of its own. Returns a
    // copy of the run.
    const auto find = [&](const std::string& text) {
        return *std::find_if(runs.begin(), runs.end(),
                             [&](const Inline& run) { return run.text == text; });
    };
    EXPECT_TRUE(find("bold").strong);
    EXPECT_TRUE(find("soft").emphasis);
    EXPECT_TRUE(find("code").code);
    EXPECT_EQ(find("a link").link, "https://example.org");

    const CodeBlock& code = block<CodeBlock>(*document, 2);
    EXPECT_EQ(code.language, "js");
    // The blank line inside the fence is kept as an empty string, and the newline before the
    // closing fence adds no fourth line.
    EXPECT_EQ(code.lines, (std::vector<std::string>{"let x = 1;", "", "x += 2;"}));

    const List& numbered = block<List>(*document, 3);
    EXPECT_TRUE(numbered.ordered);
    EXPECT_EQ(numbered.start, 3u);
    ASSERT_EQ(numbered.items.size(), 2u);
    // An item holds blocks of its own, so even a one-word item has its text inside a paragraph.
    EXPECT_EQ(plain_text(std::get<Paragraph>(numbered.items[1].blocks.at(0).content).content),
              "four");

    const List& tasks = block<List>(*document, 4);
    ASSERT_EQ(tasks.items.size(), 2u);
    EXPECT_EQ(tasks.items[0].done, true);
    EXPECT_EQ(tasks.items[1].done, false);

    const Quote& quote = block<Quote>(*document, 5);
    EXPECT_EQ(plain_text(std::get<Paragraph>(quote.blocks.at(0).content).content), "quoted");
    // A rule has no content to compare; that block does not throw is the check of its kind.
    EXPECT_NO_THROW(block<Rule>(*document, 6));

    const Table& table = block<Table>(*document, 7);
    // A colon on the left of the dashes gives Start, one on the right gives End.
    EXPECT_EQ(table.alignments, (std::vector<element::Alignment>{element::Alignment::Start,
                                                                 element::Alignment::End}));
    ASSERT_EQ(table.header.size(), 2u);
    EXPECT_EQ(plain_text(table.header[1]), "Size");
    // The header is held apart and the dashed line is no row, so rows[1] is the line with b.
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(plain_text(table.rows[1][0]), "b");
}

TEST(MarkdownParse, RawHtmlStaysVisibleText) {
    const auto document = parse("<script>alert(1)</script>\n\nhi <b>there</b>\n");
    // HTML on a line of its own and HTML within a sentence both end up as paragraphs with their
    // tags spelled out.
    ASSERT_EQ(document->blocks.size(), 2u);
    EXPECT_EQ(plain_text(block<Paragraph>(*document, 0).content), "<script>alert(1)</script>");
    EXPECT_EQ(plain_text(block<Paragraph>(*document, 1).content), "hi <b>there</b>");
}

} // namespace
} // namespace tarvex_toolkit::markdown
