/*
 * Exercises the editor's text model without a widget: text goes in, actions are performed one
 * after another, and the resulting text, cursor or selection is compared. Positions are a line and
 * a byte offset within it, both counted from zero. Line endings belong to the lines, which is what
 * lets mixed endings survive loading and editing.
 */
#include "editor/content.hpp"

#include <gtest/gtest.h>

namespace tarvex_toolkit::editor {
namespace {

TEST(EditorContent, MixedLineEndingsRoundTripExactly) {
    for (std::string_view text : {"", "one", "a\r\nb\nc\rd", "ends\r\n", "\n\n", "x\r\n\r\ny"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Content(text).text(), text);
    }
    // The break at the end of the text opens a third, empty line, and that last line is the one
    // with no ending.
    const Content content("a\r\nb\n");
    EXPECT_EQ(content.line_count(), 3u);
    EXPECT_EQ(content.line(0).ending, LineEnding::CrLf);
    EXPECT_EQ(content.line(1).ending, LineEnding::Lf);
    EXPECT_EQ(content.line(2).ending, LineEnding::None);
}

TEST(EditorContent, EditsKeepEachLinesOwnEnding) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<Action> actions;
        std::string_view expected;
    };
    const Case cases[] = {
        {"enter uses the document's ending",
         "ab\r\ncd",
         {Move{Motion::Right}, Enter{}},
         "a\r\nb\r\ncd"},
        {"typing", "", {Insert{"hé"}, Insert{"!"}}, "hé!"},
        {"multi-line paste", "[]", {Move{Motion::Right}, Paste{"x\ny"}}, "[x\ny]"},
        {"backspace joins lines", "ab\r\ncd\n", {Move{Motion::Down}, Backspace{}}, "abcd\n"},
        {"delete joins lines", "ab\ncd", {Move{Motion::End}, Delete{}}, "abcd"},
        {"backspace removes a whole character", "né", {Move{Motion::End}, Backspace{}}, "n"},
        {"selection is replaced",
         "hello world",
         {Move{Motion::WordRight}, Select{Motion::End}, Insert{"!"}},
         "hello!"},
        {"indent and unindent lines",
         "a\nb\nc",
         {Select{Motion::Down}, Indent{}, Indent{}, Unindent{}},
         "    a\n    b\nc"},
        {"indent at the caret aligns to the next stop",
         "ab",
         {Move{Motion::End}, Indent{}},
         "ab  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Content content(c.text);
        for (const Action& action : c.actions) {
            content.perform(action);
        }
        EXPECT_EQ(content.text(), c.expected);
    }
}

TEST(EditorContent, CaretMovesByCharactersAndKeepsItsColumn) {
    Content content("ünïcode\nab\nlonger line");
    content.perform(Move{Motion::Right});
    EXPECT_EQ(content.cursor(), (Position{0, 2})); // ü is two bytes
    content.perform(Move{Motion::End});
    content.perform(Move{Motion::Down});
    EXPECT_EQ(content.cursor(), (Position{1, 2}));
    // End on the first line is byte 9, as its seven characters include two of two bytes. The short
    // line in between clamps the caret to 2 without forgetting the 9.
    content.perform(Move{Motion::Down});
    EXPECT_EQ(content.cursor(), (Position{2, 9})); // back to the column it came from
    content.perform(Click{Position{0, 4}});
    EXPECT_EQ(content.cursor(), (Position{0, 3})); // inside ï snaps to its start
    // The drag keeps the clicked position as its anchor, so the selection runs from byte 3 of the
    // first line across the break.
    content.perform(Drag{Position{1, 1}});
    EXPECT_EQ(content.selection(), "ïcode\na");
    content.perform(SelectAll{});
    EXPECT_EQ(content.selection(), "ünïcode\nab\nlonger line");
}

TEST(EditorContent, OnlyEditsChangeTheTextIdentity) {
    Content content("text");
    // The identity is an opaque pointer that is only compared. Copies share it, caret moves leave
    // it alone, and an edit gives the edited content a new one while the copy keeps the old text.
    const void* before = content.text_identity();
    const Content copy = content;
    EXPECT_EQ(copy.text_identity(), before);
    content.perform(Move{Motion::End});
    EXPECT_EQ(content.text_identity(), before);
    EXPECT_FALSE(is_edit(Move{Motion::End}));
    content.perform(Insert{"!"});
    EXPECT_TRUE(is_edit(Insert{"!"}));
    EXPECT_NE(content.text_identity(), before);
    EXPECT_EQ(copy.text(), "text");
}

} // namespace
} // namespace tarvex_toolkit::editor
