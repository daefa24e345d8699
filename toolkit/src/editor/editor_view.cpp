/*
 * Shows a Content in a QPlainTextEdit while keeping Qt from editing it. Key, mouse and input
 * method events become actions that act emits, and the owner answers with new props. set_props
 * then patches the document where it differs and places the caret from the content. Content
 * columns are UTF-8 bytes and document positions are UTF-16 units, so document_position and
 * position_at convert at the border, as does the highlighter for its tokens. With no action
 * handler in the props the editor is inactive and emits nothing.
 */
#include "editor/editor_view.hpp"

#include "controls/painting.hpp"
#include "controls/scroll_view.hpp"
#include "editor/highlight.hpp"
#include "text_position/utf16_position.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::editor {

namespace {

// The content as the document holds it: every line ending becomes one paragraph break.
QString shown_text(const Content& content) {
    QString text;
    for (std::size_t i = 0; i < content.line_count(); ++i) {
        if (i > 0) text += QChar(u'\n');
        text += QString::fromStdString(content.line(i).text);
    }
    return text;
}

// Control turns sideways motions into word motions and Home and End into document ones; it makes
// no difference to the vertical keys. Shift is left to keyPressEvent, which chooses between moving
// and selecting.
std::optional<Motion> motion_of(const QKeyEvent& event) {
    const bool word = event.modifiers().testFlag(Qt::ControlModifier);
    switch (event.key()) {
    case Qt::Key_Left:
        return word ? Motion::WordLeft : Motion::Left;
    case Qt::Key_Right:
        return word ? Motion::WordRight : Motion::Right;
    case Qt::Key_Up:
        return Motion::Up;
    case Qt::Key_Down:
        return Motion::Down;
    case Qt::Key_Home:
        return word ? Motion::DocumentStart : Motion::Home;
    case Qt::Key_End:
        return word ? Motion::DocumentEnd : Motion::End;
    case Qt::Key_PageUp:
        return Motion::PageUp;
    case Qt::Key_PageDown:
        return Motion::PageDown;
    default:
        return std::nullopt;
    }
}

} // namespace

/// Colours each block by the tokens of its line; multi-line comments and template strings
/// carry over through the block state.
class EditorView::Highlighter : public QSyntaxHighlighter {
public:
    explicit Highlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

    void set_language(Language language) {
        // set_props calls this each time, and rehighlight goes through the whole document, so an
        // unchanged language must stop here.
        if (language == language_) return;
        language_ = language;
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override {
        // Qt clears a block's formats before calling this, so returning at once also removes
        // colours left from another language.
        if (language_ == Language::Plain) return;
        const int previous = previousBlockState();
        // Qt reports -1 for the first block and for blocks without a state; both start outside any
        // comment or string.
        Carry carry = previous < 0 ? Carry::Nothing : static_cast<Carry>(previous);
        const std::string line = text.toStdString();
        const std::vector<Token> tokens = tokenize(line, language_, carry);
        // The whole line gets the plain look first, since tokenize gives no token for operators
        // and ordinary names; the tokens then paint over it.
        setFormat(0, static_cast<int>(text.size()), format_of(theme_.plain));
        for (const Token& token : tokens) {
            // Both ends are converted, as a token's length may differ between the encodings too.
            // After "é " a token starts at byte 3 but at UTF-16 index 2.
            const auto start = static_cast<int>(text_position::utf16_index(line, token.start));
            const auto end =
                static_cast<int>(text_position::utf16_index(line, token.start + token.length));
            setFormat(start, end - start, format_of(theme_.look(token.kind)));
        }
        // Qt goes on to the next block when this state changes, so opening a block comment
        // recolours the lines below it.
        setCurrentBlockState(static_cast<int>(carry));
    }

private:
    static QTextCharFormat format_of(const TokenLook& look) {
        QTextCharFormat format;
        format.setForeground(controls::to_qcolor(look.color));
        if (look.bold) format.setFontWeight(QFont::Bold);
        format.setFontItalic(look.italic);
        return format;
    }

    Language language_ = Language::Plain;
    HighlightTheme theme_;
};

// The document becomes the highlighter's parent and deletes it. Undo is off because the document
// merely mirrors the content: undoing here would make the two differ. WA_Hover brings the hover
// events that event() answers by restyling.
EditorView::EditorView(QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(new Highlighter(document())) {
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    controls::style_scroll_bars(*this, *props_.scrollbar_style, props_.scrollbar, props_.scrollbar);
}

// The order matters: changes are compared before props_ is overwritten, active_ is set before
// apply_look reads it, and the text is synced before the caret, whose position is looked up in the
// document's blocks.
void EditorView::set_props(const element::TextEditorProps& props) {
    const bool restyled = props.style != props_.style || props.font != props_.font ||
                          props.size != props_.size || props.padding != props_.padding;
    if (props.scrollbar_style != props_.scrollbar_style || props.scrollbar != props_.scrollbar) {
        controls::style_scroll_bars(*this, *props.scrollbar_style, props.scrollbar,
                                    props.scrollbar);
    }
    props_ = props;
    active_ = static_cast<bool>(props.on_action);
    setReadOnly(!active_);
    if (placeholderText().toStdString() != props.placeholder) {
        setPlaceholderText(QString::fromStdString(props.placeholder));
    }
    if (restyled) {
        // Starts from the parent's font where there is one, since this widget's own font already
        // carries what an earlier call set.
        setFont(controls::font_for(parentWidget() ? parentWidget()->font() : font(), props.font,
                                   props.size));
        const element::Padding& padding = props.padding;
        setViewportMargins(static_cast<int>(padding.left), static_cast<int>(padding.top),
                           static_cast<int>(padding.right), static_cast<int>(padding.bottom));
        apply_look();
        updateGeometry();
    }
    // Comparing addresses avoids comparing texts on each update. It is sound because props_ kept
    // the shown lines alive while newer ones were made, so a new vector can't have the old
    // address. The null start value makes the first call sync.
    if (props.content.text_identity() != shown_text_) {
        sync_text(props.content);
        shown_text_ = props.content.text_identity();
        updateGeometry();
    }
    highlighter_->set_language(language_of(props.highlight));
    sync_caret(props.content);
}

void EditorView::sync_text(const Content& content) {
    const QString wanted = shown_text(content);
    const QString current = toPlainText();
    // A new identity doesn't mean different text here: contents that differ just in their line
    // endings look the same in the document.
    if (wanted == current) return;
    // Replace only the differing middle: the rest of the document, its layout and the
    // scroll position stay as they are.
    qsizetype prefix = 0;
    const qsizetype shortest = std::min(wanted.size(), current.size());
    while (prefix < shortest && wanted[prefix] == current[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix, or repeated characters would be counted twice.
    // Going from "aa" to "aaa" gives prefix 2 and suffix 0, so one "a" is inserted at 2; without
    // the bound the range to replace would end before it starts.
    while (suffix < shortest - prefix &&
           wanted[wanted.size() - 1 - suffix] == current[current.size() - 1 - suffix]) {
        ++suffix;
    }
    // A cursor on the document can edit even when the widget is read-only, and it leaves the
    // widget's own text cursor to sync_caret.
    QTextCursor edit(document());
    edit.setPosition(static_cast<int>(prefix));
    edit.setPosition(static_cast<int>(current.size() - suffix), QTextCursor::KeepAnchor);
    edit.insertText(wanted.mid(prefix, wanted.size() - prefix - suffix));
}

// Needs the document to show this same content, as block numbers stand for line numbers. For the
// lines "é" and "ab", position {1,1} becomes 3: the second block starts at 2, after one unit and
// the break, plus 1.
int EditorView::document_position(const Content& content, Position position) const {
    position.line = std::min(position.line, content.line_count() - 1);
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(position.line));
    return block.position() + static_cast<int>(text_position::utf16_index(
                                  content.line(position.line).text, position.column));
}

void EditorView::sync_caret(const Content& content) {
    QTextCursor caret = textCursor();
    const int cursor = document_position(content, content.cursor());
    const int anchor = content.anchor() ? document_position(content, *content.anchor()) : cursor;
    if (caret.position() == cursor && caret.anchor() == anchor) return;
    // The first call puts both ends at the anchor and the second moves just the caret, so a
    // selection made backwards keeps its direction.
    caret.setPosition(anchor);
    caret.setPosition(cursor, QTextCursor::KeepAnchor);
    setTextCursor(caret);
}

Position EditorView::position_at(QPoint at) const {
    const QTextCursor found = cursorForPosition(at);
    const QTextBlock block = found.block();
    const std::size_t line = static_cast<std::size_t>(block.blockNumber());
    // The document can have a line that props_ lacks; its column then comes from an empty text,
    // and Content clamps the line when the action is applied.
    const std::string text =
        line < props_.content.line_count() ? props_.content.line(line).text : std::string();
    const auto index = static_cast<std::size_t>(found.position() - block.position());
    return {line, text_position::byte_offset(text, index)};
}

// The single way out for actions, so this check alone keeps an inactive editor quiet while copying
// still works.
void EditorView::act(Action action) {
    if (active_) emit acted(action);
}

// Tries the shortcuts first, then motions, named keys and last printable text. The base class is
// not called, or Qt would handle the key itself and the document would drift from the content.
// Ignored events go on to the parent widget.
void EditorView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    if (event->matches(QKeySequence::Copy)) {
        if (auto selected = props_.content.selection()) {
            QApplication::clipboard()->setText(QString::fromStdString(*selected));
        }
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // Delete is sent only with a selection; without one it would remove the character after
        // the caret.
        if (auto selected = props_.content.selection()) {
            QApplication::clipboard()->setText(QString::fromStdString(*selected));
            act(Delete{});
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        act(Paste{QApplication::clipboard()->text().toStdString()});
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        act(SelectAll{});
        return;
    }
    if (auto motion = motion_of(*event)) {
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            act(Select{*motion});
        } else {
            act(Move{*motion});
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        act(Enter{});
        return;
    case Qt::Key_Tab:
        act(Indent{});
        return;
    case Qt::Key_Backtab:
        act(Unindent{});
        return;
    case Qt::Key_Backspace:
        act(Backspace{});
        return;
    case Qt::Key_Delete:
        act(Delete{});
        return;
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Control combinations also carry text, often control characters; neither those nor other
    // unprintable text may be inserted.
    if (!control && !text.isEmpty() && text.at(0).isPrint()) {
        act(Insert{text.toStdString()});
        return;
    }
    event->ignore();
}

void EditorView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text becomes an action; a composition still in progress is not sent.
    if (!event->commitString().isEmpty()) act(Insert{event->commitString().toStdString()});
    event->accept();
}

void EditorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    const Position at = position_at(event->position().toPoint());
    // With Shift held a press acts as a drag, so the selection extends from its anchor, or from
    // the caret if there is none, to the pointer.
    act(event->modifiers().testFlag(Qt::ShiftModifier) ? Action(Drag{at}) : Action(Click{at}));
}

void EditorView::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only after a left press, so pointer movement alone can't select.
    if (!dragging_) return;
    act(Drag{position_at(event->position().toPoint())});
}

void EditorView::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void EditorView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click picks the word: to its start, then extend to its end.
    act(Click{position_at(event->position().toPoint())});
    act(Move{Motion::WordLeft});
    act(Select{Motion::WordRight});
}

bool EditorView::event(QEvent* event) {
    // Tab indents here rather than moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
        event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        // The base class handles the event first, so its own focus and hover work is done before
        // the look is chosen.
        const bool result = QPlainTextEdit::event(event);
        apply_look();
        return result;
    }
    // The box takes the whole editor, its padding too; the text's viewport shows it through.
    if (event->type() == QEvent::Paint) paint_background();
    return QPlainTextEdit::event(event);
}

// Picks one state, with disabled before focused and focused before hovered, and puts its colours
// in the palette. Base is transparent so that the box from paint_background shows behind the text.
// The box's own colours aren't in the palette, hence the explicit update.
void EditorView::apply_look() {
    element::InputStatus status = element::InputStatus::Active;
    if (!active_) {
        status = element::InputStatus::Disabled;
    } else if (hasFocus()) {
        status = element::InputStatus::Focused;
    } else if (underMouse()) {
        status = element::InputStatus::Hovered;
    }
    const element::TextInputLook& look = props_.style->look(status);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, controls::to_qcolor(look.value));
    colours.setColor(QPalette::PlaceholderText, controls::to_qcolor(look.placeholder));
    colours.setColor(QPalette::Highlight, controls::to_qcolor(look.selection));
    colours.setColor(QPalette::HighlightedText, controls::to_qcolor(look.value));
    setPalette(colours);
    update();
}

void EditorView::paint_background() {
    element::InputStatus status = element::InputStatus::Active;
    if (!active_) status = element::InputStatus::Disabled;
    if (active_ && hasFocus()) status = element::InputStatus::Focused;
    const element::TextInputLook& look = props_.style->look(status);
    QPainter painter(this);
    controls::paint_box(painter, rect(), look.background, look.border);
}

QSize EditorView::sizeHint() const {
    const QFontInfo info(font());
    // Without a size in the props the resolved font supplies it; QFontInfo gives pixels even for a
    // font set in points.
    const float size = props_.size ? *props_.size : static_cast<float>(info.pixelSize());
    // The document spaces its lines by the font's leading too: a font with some would leave
    // each line short of its room and scroll a text that should fit.
    const qreal line =
        std::max<qreal>(props_.line_height.to_pixels(size), fontMetrics().lineSpacing());
    const qreal lines = std::max<std::size_t>(1, props_.content.line_count());
    // The margin above and below the text, and the plain text editor counts its last line as
    // shown only with another margin and a pixel to spare below it.
    const qreal margin = document()->documentMargin();
    // Three lines of 20 with a vertical padding of 10 and a margin of 4 make 60 + 10 + 12 + 1 =
    // 83. The result is rounded up below, as losing a fraction could make the text scroll.
    const qreal height = lines * line + props_.padding.vertical() + 3 * margin + 1;
    return {200, static_cast<int>(std::ceil(height))};
}

// Lets a layout shrink the editor below the minimum Qt would otherwise suggest for a scroll area.
QSize EditorView::minimumSizeHint() const { return {0, 0}; }

} // namespace tarvex_toolkit::editor
