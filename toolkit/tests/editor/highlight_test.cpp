/*
 * Checks the line tokenizer and the choice of language from a name or extension. Lines are
 * tokenized one at a time, and a carry value passed by reference tells whether the line begins
 * inside a block comment or template string and is updated to say how it ends. A caller therefore
 * has to feed lines in order.
 */
#include "editor/highlight.hpp"

#include <gtest/gtest.h>

namespace tarvex_toolkit::editor {
namespace {

TEST(Highlight, TokenizesScriptLinesCarryingOpenCommentsAndTemplates) {
    struct Case {
        std::string_view line;
        Carry before;
        std::vector<Token> tokens;
        Carry after;
    };
    // A token is start, length and kind. Escaped quotes stay inside their string, so the one
    // starting at 4 is 15 long. The new after a dot is no keyword, the 2 in v2 no number, and ${x}
    // remains part of the template string.
    const Case cases[] = {
        {"const x = 42; // note",
         Carry::Nothing,
         {{0, 5, TokenKind::Keyword}, {10, 2, TokenKind::Number}, {14, 7, TokenKind::Comment}},
         Carry::Nothing},
        {"say(\"it's \\\"fine\\\"\", obj.new)",
         Carry::Nothing,
         {{4, 15, TokenKind::String}},
         Carry::Nothing},
        {"a /* open", Carry::Nothing, {{2, 7, TokenKind::Comment}}, Carry::BlockComment},
        {"still */ return",
         Carry::BlockComment,
         {{0, 8, TokenKind::Comment}, {9, 6, TokenKind::Keyword}},
         Carry::Nothing},
        {"`multi ${x}", Carry::Nothing, {{0, 11, TokenKind::String}}, Carry::TemplateString},
        {"line` + v2", Carry::TemplateString, {{0, 5, TokenKind::String}}, Carry::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Carry carry = c.before;
        EXPECT_EQ(tokenize(c.line, Language::JavaScript, carry), c.tokens);
        EXPECT_EQ(carry, c.after);
    }
    Carry carry = Carry::Nothing;
    EXPECT_TRUE(tokenize("const x = 1", Language::Plain, carry).empty());
}

TEST(Highlight, LanguageFromTokenOrExtension) {
    EXPECT_EQ(language_of("js"), Language::JavaScript);
    EXPECT_EQ(language_of(".tsx"), Language::JavaScript);
    EXPECT_EQ(language_of("txt"), Language::Plain);
    EXPECT_EQ(language_of("py"), Language::Plain);
}

} // namespace
} // namespace tarvex_toolkit::editor
