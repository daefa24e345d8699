/*
 * Drives the editor widget with real key and mouse events and checks that it and the content model
 * stay in step. The widget reports what the user did as an action; the fixture applies the action
 * to its Content and shows the element again, which brings the new text and caret back to the
 * widget. Further tests look at highlighting through the text layout's formats and at styling
 * through pixels of a grabbed image. A widget can be looked up only after something has been
 * shown.
 */
#include "editor/editor_view.hpp"

#include "controls/painting.hpp"
#include "editor/highlight.hpp"
#include "support/reconciled_host.hpp"

#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::editor {
namespace {

using namespace element;

struct Edited {
    Action action;
};
using Message = std::variant<Edited>;

class EditorViewTest : public ::testing::Test {
protected:
    // Builds the element afresh from content_ under the same id, so view() finds the editor after
    // each pass.
    void show() {
        host_.show(text_editor<Message>(content_)
                       .id("editor")
                       .size(14)
                       .on_action([](Action action) { return Edited{std::move(action)}; })
                       .height(Length::fixed(200)));
    }
    EditorView& view() {
        // The cast is unchecked: it relies on the id "editor" being given to a text editor and on
        // an earlier show.
        return *static_cast<EditorView*>(host_.reconciler().widget_by_id("editor"));
    }
    // Sends keys to the editor, then applies what it reported, as an update would.
    void press(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        // sendEvent delivers synchronously, so the event may live on the stack and its messages
        // are waiting in host_ when apply runs.
        QApplication::sendEvent(&view(), &event);
        apply();
    }
    void apply() {
        for (const Message& message : host_.take()) {
            content_.perform(std::get<Edited>(message).action);
        }
        // Without showing again, the widget would not receive the changed content, and the next
        // event would meet a stale view.
        show();
    }

    // The first break is CRLF and the second LF, so the tests can tell the model's own endings
    // from the plain \n the widget shows.
    Content content_{"first\r\nsecond\nthird"};
    testing::ReconciledHost<Message> host_{QSize(400, 300)};
};

TEST_F(EditorViewTest, KeysBecomeActionsAndTheModelsContentComesBack) {
    show();
    EXPECT_EQ(view().toPlainText(), "first\nsecond\nthird");
    press(Qt::Key_Down);
    press(Qt::Key_End);
    press(Qt::Key_Exclam, "!");
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    press(Qt::Key_X, "x");
    // Return on the second line adds an LF, like that line's own ending, although the first line
    // ends in CRLF. Tab at column 0 then inserts four spaces, which puts the caret at 5 after the
    // x.
    EXPECT_EQ(content_.text(), "first\r\nsecond!\n    x\nthird");
    EXPECT_EQ(view().toPlainText(), "first\nsecond!\n    x\nthird");
    EXPECT_EQ(view().textCursor().blockNumber(), 2);
    EXPECT_EQ(view().textCursor().positionInBlock(), 5);

    press(Qt::Key_Home, {}, Qt::ShiftModifier);
    EXPECT_EQ(view().textCursor().selectedText(), "    x");
    // With a selection, Backspace removes just the selected text; the emptied line stays and is
    // not joined to the one above.
    press(Qt::Key_Backspace);
    EXPECT_EQ(content_.text(), "first\r\nsecond!\n\nthird");
}

TEST_F(EditorViewTest, PointerPlacesTheCaretThroughTheModel) {
    show();
    const QTextBlock second = view().document()->findBlockByNumber(1);
    QTextCursor at(second);
    at.setPosition(second.position() + 3);
    const QPoint point = view().cursorRect(at).center();
    EXPECT_EQ(view().position_at(point), (Position{1, 3}));

    // A scroll area takes mouse input through its viewport, so the event is sent there and its
    // local point is in viewport coordinates, as cursorRect returns it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point),
                      view().viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view().viewport(), &press);
    apply();
    EXPECT_EQ(content_.cursor(), (Position{1, 3}));
    EXPECT_EQ(view().textCursor().positionInBlock(), 3);
}

TEST_F(EditorViewTest, HighlightsScriptsByLanguage) {
    content_ = Content("const s = 'x'; /* open\nclosed */ let n = 1;");
    host_.show(text_editor<Message>(content_).id("editor").highlight("ts"));
    // Reads the formats laid over the block's layout, which are separate from the document's own
    // character formats. A range covers its start but not its end; a position outside them all
    // yields an invalid colour.
    auto colour_at = [&](int block, int position) -> QColor {
        const QTextBlock text_block = view().document()->findBlockByNumber(block);
        for (const QTextLayout::FormatRange& range : text_block.layout()->formats()) {
            if (position >= range.start && position < range.start + range.length) {
                return range.format.foreground().color();
            }
        }
        return {};
    };
    const HighlightTheme theme;
    EXPECT_EQ(colour_at(0, 0), controls::to_qcolor(theme.keyword.color));
    // Offset 11 is the x inside the quotes, which open at 10. On the next line the comment closes
    // at offset 8, so the let at 10 is a keyword again.
    EXPECT_EQ(colour_at(0, 11), controls::to_qcolor(theme.string.color));
    EXPECT_EQ(colour_at(1, 0), controls::to_qcolor(theme.comment.color)); // carried over
    EXPECT_EQ(colour_at(1, 10), controls::to_qcolor(theme.keyword.color));
}

TEST_F(EditorViewTest, ItsScrollBarIsDrawnInTheScrollStyleItIsGiven) {
    std::string lines;
    // Far more lines than fit in 200 pixels, so the scroll bar has to appear.
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\n";
    content_ = Content(lines);
    ScrollableStyle style;
    const Color scroller = Color::rgba(1, 0, 0, 1);
    // The looks for idle, hovered and dragged are set alike, so the result does not depend on
    // where the pointer is.
    for (ScrollbarLook* look : {&style.idle, &style.hovered, &style.dragged}) {
        look->scroller = scroller;
        look->rail = Color::rgba(0, 0, 1, 1);
        look->scroller_border = {};
    }
    host_.show(text_editor<Message>(content_).id("editor").size(14).scrollbar_style(style).height(
        Length::fixed(200)));
    QScrollBar* bar = view().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), 10);
    // At the top the handle stands at the top of the bar, the rail below it.
    const QImage drawn = bar->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 4), QColor(255, 0, 0));
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 4), QColor(0, 0, 255));
}

// The look's box spans the whole editor, the padding around the text as well.
TEST_F(EditorViewTest, ItsBoxTakesThePaddingToo) {
    TextInputStyle style;
    for (TextInputLook* look : {&style.active, &style.hovered, &style.focused, &style.disabled}) {
        look->background = Color::rgb(1, 0, 0);
    }
    host_.show(text_editor<Message>(content_).id("editor").size(14).padding(12).style(style).height(
        Length::fixed(120)));
    const QImage drawn = view().grab().toImage();
    // Three pixels from the edge lies well inside the padding of 12.
    EXPECT_EQ(drawn.pixelColor(3, drawn.height() / 2), QColor(255, 0, 0)) << "the left padding";
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 3), QColor(255, 0, 0)) << "the top padding";
    // Twenty pixels up is 8 above the bottom padding, in the space the three short lines leave
    // empty.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 20), QColor(255, 0, 0))
        << "under the text";
}

} // namespace
} // namespace tarvex_toolkit::editor
