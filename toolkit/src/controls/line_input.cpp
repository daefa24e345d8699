/*
 * Wraps a QLineEdit so that its text, look and key handling follow the properties it is given.
 * set_props compares them with the kept ones, updates what differs, then hands the value to
 * apply_value and, when the style changed, calls apply_look. Colours live partly in the palette,
 * rebuilt on hover, focus and enabled changes, and partly in paintEvent, which paints the box
 * under the line edit's own drawing. Key presses go first through event, where key_hook can take
 * them, then to keyPressEvent.
 */
#include "controls/line_input.hpp"

#include "controls/painting.hpp"

#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {

namespace {
// Answering true makes keyPressEvent ignore the event, so it travels on to the parent widget. With
// a submit message Enter stays here, because QLineEdit has to handle it to emit returnPressed.
bool left_to_window(const QKeyEvent& event, bool submits) {
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return !submits;
    default:
        return false;
    }
}
} // namespace

LineInput::LineInput(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // submits_ is read when the key arrives, so this one connection stays right as set_props turns
    // submitting on and off.
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (submits_) emit submitted();
    });
}

element::InputStatus LineInput::status() const {
    if (!isEnabled()) return element::InputStatus::Disabled;
    if (hasFocus()) return element::InputStatus::Focused;
    if (underMouse()) return element::InputStatus::Hovered;
    return element::InputStatus::Active;
}

void LineInput::set_props(const element::TextInputProps& props) {
    const bool first = !has_props_;
    has_props_ = true;
    submits_ = props.on_submit.has_value();
    const bool editable = static_cast<bool>(props.on_input);
    // Text that is selectable but has no on_input stays enabled and becomes read-only: it can be
    // focused and selected, not edited.
    setEnabled(editable || props.selectable);
    setReadOnly(!editable);
    setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    if (first || props.placeholder != props_.placeholder) {
        setPlaceholderText(QString::fromStdString(props.placeholder));
    }
    if (first || props.secure != props_.secure) {
        setEchoMode(props.secure ? QLineEdit::Password : QLineEdit::Normal);
    }
    const bool resized = first || props.size != props_.size || props.font != props_.font ||
                         props.padding != props_.padding || props.line_height != props_.line_height;
    if (resized) {
        // Built from the parent's font, since this widget's own font already carries the result of
        // the previous call.
        setFont(font_for(parentWidget() ? parentWidget()->font() : font(), props.font, props.size));
        const element::Padding& padding = props.padding;
        setTextMargins(static_cast<int>(std::lround(padding.left)),
                       static_cast<int>(std::lround(padding.top)),
                       static_cast<int>(std::lround(padding.right)),
                       static_cast<int>(std::lround(padding.bottom)));
        updateGeometry();
    }
    const bool restyled = first || props.style != props_.style;
    // The value is not kept here: text() holds it, and apply_value compares against that.
    props_.placeholder = props.placeholder;
    props_.secure = props.secure;
    props_.padding = props.padding;
    props_.size = props.size;
    props_.font = props.font;
    props_.line_height = props.line_height;
    props_.style = props.style;
    props_.selectable = props.selectable;
    apply_value(props.value);
    if (restyled) apply_look();
}

void LineInput::apply_value(const std::string& value) {
    const QString wanted = QString::fromStdString(value);
    if (wanted == text()) return;
    // The model changed the value (or refused an edit): keep the caret where it was.
    const Selection kept = selection();
    setText(wanted);
    restore(kept);
}

LineInput::Selection LineInput::selection() const {
    // selectionStart is -1 with nothing selected, which restore takes as caret only.
    return {cursorPosition(), selectionStart(), static_cast<int>(selectedText().size())};
}

void LineInput::restore(const Selection& selection) {
    const int length = static_cast<int>(text().size());
    if (selection.start >= 0 && selection.length > 0) {
        const int start = std::min(selection.start, length);
        // Both ends are clamped to the new text: start 2 and length 6 in a text now 5 long select
        // from 2 to 5.
        const int end = std::min(selection.start + selection.length, length);
        // The caret stays on the side the user extended the selection towards.
        if (selection.cursor <= start) {
            // A negative length puts the caret at the front: with start 2 and end 5 this is
            // setSelection(5, -3), which leaves it at 2.
            setSelection(end, start - end);
        } else {
            setSelection(start, end - start);
        }
        return;
    }
    setCursorPosition(std::min(selection.cursor, length));
}

void LineInput::apply_look() {
    const element::TextInputLook& look = props_.style->look(status());
    QPalette colours = palette();
    // Transparent so that QLineEdit does not cover the box that paintEvent has drawn.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, to_qcolor(look.value));
    colours.setColor(QPalette::PlaceholderText, to_qcolor(look.placeholder));
    colours.setColor(QPalette::Highlight, to_qcolor(look.selection));
    colours.setColor(QPalette::HighlightedText, to_qcolor(look.value));
    setPalette(colours);
    update();
}

QSize LineInput::sizeHint() const {
    const QFontInfo info(font());
    const float size = props_.size ? *props_.size : static_cast<float>(info.pixelSize());
    const qreal line = std::max(props_.line_height.to_pixels(size), size);
    const QMargins margins = textMargins();
    constexpr int kNaturalWidth = 200;
    return {kNaturalWidth, static_cast<int>(std::ceil(line)) + margins.top() + margins.bottom()};
}

QSize LineInput::minimumSizeHint() const { return {0, 0}; }

bool LineInput::event(QEvent* event) {
    // Tab normally moves the focus before key handling; here the window decides.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The owner's key bindings come first, Tab included.
        if (key_hook && key_hook(*key)) {
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Returning before QLineEdit::event is what stops Qt from moving the focus; the
            // ignored event goes on to the parent.
            event->ignore();
            return false;
        }
    }
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave ||
        event->type() == QEvent::EnabledChange) {
        apply_look();
    }
    return QLineEdit::event(event);
}

void LineInput::keyPressEvent(QKeyEvent* event) {
    if (left_to_window(*event, submits_)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineInput::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before QLineEdit::paintEvent opens its own, as a widget
        // takes one painter at a time.
        const element::TextInputLook& look = props_.style->look(status());
        QPainter painter(this);
        paint_box(painter, rect(), look.background, look.border);
    }
    QLineEdit::paintEvent(event);
}

void LineInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    apply_look();
}

void LineInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    apply_look();
    emit blurred();
}

} // namespace tarvex_toolkit::controls
