/*
 * Shows a plain paragraph through one `QTextLayout` that measuring and painting share. The size
 * hint asks for unbroken lines, height-for-width and painting for lines of a given width, and all
 * of them go through `lay_out`, whose cache decides whether the layout must be filled again. New
 * content, size, font, line height or wrapping drops the cached lines, as does a change of the
 * inherited font.
 */
#include "controls/text_view.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>

#include <algorithm>

namespace tarvex_toolkit::controls {

TextView::TextView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextView::set_props(const element::TextProps& props) {
    if (props == props_) return;
    const bool reshaped = props.content != props_.content || props.size != props_.size ||
                          props.font != props_.font || props.line_height != props_.line_height ||
                          props.wrapping != props_.wrapping;
    // Measured before `text_` and `props_` change, since the size hint lays out from both.
    const QSize before = reshaped ? sizeHint() : QSize();
    if (props.content != props_.content) text_ = displayed_text(props.content);
    props_ = props;
    if (reshaped) {
        lines_.forget();
        // A new text of the old size that fits unbroken leaves every layout above alone (a
        // counter ticking from 42 to 43): asking them all again is what costs.
        const QSize after = sizeHint();
        // Text wider than the widget may wrap, so its height can differ even though the unbroken
        // size is the same as before.
        if (after != before || after.width() > width()) updateGeometry();
    }
    request_repaint(*this);
}

namespace {

qreal line_height_of(const element::TextProps& props, const QFont& face) {
    // With no size given, the line height is worked out from the pixel size of the font Qt
    // actually matched. The result is at least 1, so lines keep a box of some height.
    const float size = props.size ? *props.size : QFontInfo(face).pixelSize();
    return std::max<qreal>(props.line_height.to_pixels(size), 1);
}

LineShape shape_of(const element::TextProps& props, const QFont& face) {
    return {.align_x = props.align_x,
            .wrapping = props.wrapping,
            .line_height = line_height_of(props, face),
            .grow_to_fit = false};
}

} // namespace

// Takes its font and line shape from the same helpers as `TextView::lay_out`; a change to one must
// reach the other, or measured rows stop matching the widgets made for them.
TextLines text_lines(const element::TextProps& props, const QFont& inherited, qreal width) {
    const QFont face = font_for(inherited, props.font, props.size);
    QTextLayout layout(displayed_text(props.content), face);
    return lay_out_lines(layout, width, shape_of(props, face));
}

QFont TextView::text_font() const { return font_for(font(), props_.font, props_.size); }

// The returned reference points into the cache, and a call for another width may overwrite or
// reset it, so read what you need before calling again.
const TextLines& TextView::lay_out(qreal width) const {
    const QFont face = text_font();
    return lines_.lay_out(layout_, width, shape_of(props_, face), [&](QTextLayout& layout) {
        layout.setText(text_);
        layout.setFont(face);
    });
}

QSize TextView::sizeHint() const { return natural_size(lay_out(-1)); }

// Lets a layout squeeze the widget below the size of its text.
QSize TextView::minimumSizeHint() const { return {0, 0}; }

// Without word wrapping the number of lines, and so the height, is the same at every width.
bool TextView::hasHeightForWidth() const { return props_.wrapping == element::Wrapping::Word; }

int TextView::heightForWidth(int width) const { return whole_height(lay_out(width)); }

void TextView::paintEvent(QPaintEvent*) {
    // Needed even when the height is known: a size hint may have left the unbounded lines in
    // `layout_`, and `draw` below paints whatever it holds.
    const qreal text_height = lay_out(width()).height;
    qreal top = 0;
    switch (props_.align_y) {
    case element::Alignment::Start:
        break;
    case element::Alignment::Center:
        // Negative when the text is taller than the widget: 30 of text in a height of 20 starts at
        // -5 and is cut off equally at both ends.
        top = (height() - text_height) / 2;
        break;
    case element::Alignment::End:
        top = height() - text_height;
        break;
    }
    QPainter painter(this);
    painter.setPen(props_.color ? to_qcolor(*props_.color) : palette().color(QPalette::WindowText));
    layout_.draw(&painter, QPointF(0, top));
}

void TextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        lines_.forget();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace tarvex_toolkit::controls
