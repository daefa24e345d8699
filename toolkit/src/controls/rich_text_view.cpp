/*
 * Lays out styled spans as one Qt text layout, paints highlight boxes behind them and finds the
 * link under the pointer. set_props turns the spans into one string with a format per span and
 * drops the cached lines; sizeHint, heightForWidth, painting and link_at then ask lay_out for the
 * width they need. The spans, formats_ and ranges_ share one index, which ties a character
 * position back to its span. rich_text_lines goes through the same helpers with a local layout, so
 * it can measure without a widget.
 */
#include "controls/rich_text_view.hpp"

#include "controls/painting.hpp"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {

namespace {
constexpr QChar kHairSpace(0x200A);

// Compares what shapes the text. The overall colour is left out, since set_props answers a change
// of it with a repaint and no new layout.
bool same_text(const element::RichTextProps& a, const element::RichTextProps& b) {
    return a.spans == b.spans && a.size == b.size && a.font == b.font &&
           a.line_height == b.line_height && a.wrapping == b.wrapping && a.align_x == b.align_x;
}
} // namespace

RichTextView::RichTextView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RichTextView::set_props(const element::RichTextProps& props) {
    // Both comparisons need the old props, so they come before the assignment; rebuild_text reads
    // the new ones, so it comes after.
    const bool reshaped = !same_text(props, props_);
    const bool recoloured = props.color != props_.color;
    props_ = props;
    has_links_ = std::any_of(props.spans.begin(), props.spans.end(),
                             [](const element::Span& span) { return span.link.has_value(); });
    // Moves with no button held serve only to change the cursor over links, so text without links
    // does without them.
    setMouseTracking(has_links_);
    if (reshaped) {
        rebuild_text();
        updateGeometry();
    }
    if (reshaped || recoloured) update();
}

namespace {

// The laid-out text of the spans, with one format a span.
struct SpanText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

SpanText span_text(const element::RichTextProps& props, const QFont& base) {
    SpanText made;
    for (const element::Span& span : props.spans) {
        QTextCharFormat format;
        const QFont face = font_for(base, span.font, span.size);
        format.setFont(face);
        if (span.color) format.setForeground(to_qcolor(*span.color));
        format.setFontUnderline(span.underline);
        format.setFontStrikeOut(span.strikethrough);
        // Side padding inside a highlight: hair spaces in the run's own face.
        QString pad;
        if (span.padding_x > 0) {
            // The floor of 1 keeps the division sound for a face that gives the hair space no
            // width. A padding of 4 with a hair of 1.5 gives 2.67, so 3 spaces a side; the
            // smallest padding still gives one.
            const qreal hair =
                std::max<qreal>(QFontMetricsF(face).horizontalAdvance(kHairSpace), 1);
            pad = QString(std::max(1, static_cast<int>(std::lround(span.padding_x / hair))),
                          kHairSpace);
        }
        const int start = static_cast<int>(made.text.size());
        // The padding is part of the run, so the highlight box and the link cover it too.
        made.text += pad + displayed_text(span.text) + pad;
        // An empty span still gets its format, of length 0, so that entry i belongs to span i.
        // Displayed texts "ab" and "cde" without padding give starts 0 and 2, lengths 2 and 3.
        made.formats.append({start, static_cast<int>(made.text.size()) - start, format});
    }
    return made;
}

LineShape shape_of(const element::RichTextProps& props, const QFont& base) {
    // A font set in points has no pixel size of its own; QFontInfo gives that of the font really
    // used.
    const float size = props.size ? *props.size : QFontInfo(base).pixelSize();
    return {.align_x = props.align_x,
            .wrapping = props.wrapping,
            .line_height = std::max<qreal>(props.line_height.to_pixels(size), 1),
            .grow_to_fit = true};
}

} // namespace

TextLines rich_text_lines(const element::RichTextProps& props, const QFont& inherited,
                          qreal width) {
    // Base font, formats and shape must be made as in base_font(), rebuild_text() and lay_out(),
    // or the lines measured here would differ from those the widget shows.
    const QFont base = font_for(inherited, props.font, props.size);
    SpanText laid = span_text(props, base);
    QTextLayout layout(laid.text, base);
    layout.setFormats(laid.formats);
    return lay_out_lines(layout, width, shape_of(props, base));
}

QFont RichTextView::base_font() const { return font_for(font(), props_.font, props_.size); }

// Must run whenever the spans or the inherited font change. It lays out nothing itself: that waits
// until a size, a paint or a link lookup asks for lines.
void RichTextView::rebuild_text() {
    SpanText laid = span_text(props_, base_font());
    text_ = std::move(laid.text);
    formats_ = std::move(laid.formats);
    ranges_.clear();
    for (const QTextLayout::FormatRange& range : formats_) {
        ranges_.push_back({range.start, range.length});
    }
    lines_.forget();
}

const TextLines& RichTextView::lay_out(qreal width) const {
    const QFont base = base_font();
    return lines_.lay_out(layout_, width, shape_of(props_, base), [&](QTextLayout& layout) {
        layout.setText(text_);
        layout.setFont(base);
        layout.setFormats(formats_);
    });
}

QSize RichTextView::sizeHint() const { return natural_size(lay_out(-1)); }

QSize RichTextView::minimumSizeHint() const { return {0, 0}; }

// Only with word wrapping is the height reported as depending on the width.
bool RichTextView::hasHeightForWidth() const { return props_.wrapping == element::Wrapping::Word; }

int RichTextView::heightForWidth(int width) const { return whole_height(lay_out(width)); }

void RichTextView::paintEvent(QPaintEvent*) {
    // A size hint may have laid the text out for another width, such as -1 for unbounded, so the
    // lines are asked for again at the real one.
    lay_out(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Highlights first, one box per line the run touches.
    for (std::size_t i = 0; i < props_.spans.size(); ++i) {
        const element::Span& span = props_.spans[i];
        if (!span.highlight && span.highlight_border.width <= 0) continue;
        const Range range = ranges_[i];
        for (int l = 0; l < layout_.lineCount(); ++l) {
            const QTextLine line = layout_.lineAt(l);
            // Cuts the run to this line. A run at 5 of length 10 over lines starting at 0 and 8
            // gives 5 to 8 on the first and 8 to 15 on the second, if that line reaches so far.
            const int from = std::max(range.start, line.textStart());
            const int to =
                std::min(range.start + range.length, line.textStart() + line.textLength());
            if (from >= to) continue;
            const qreal left = line.cursorToX(from);
            const qreal right = line.cursorToX(to);
            // In right-to-left text the run's end lies left of its start, hence the smaller edge
            // and the absolute width.
            const QRectF box(std::min(left, right), line.y(), std::abs(right - left),
                             line.height());
            paint_box(painter, box, span.highlight, span.highlight_border);
        }
    }
    // The pen colours the runs whose format has no foreground of its own.
    painter.setPen(props_.color ? to_qcolor(*props_.color) : palette().color(QPalette::WindowText));
    layout_.draw(&painter, QPointF(0, 0));
}

std::optional<std::string> RichTextView::link_at(QPointF at) const {
    if (!has_links_) return std::nullopt;
    lay_out(width());
    for (int l = 0; l < layout_.lineCount(); ++l) {
        const QTextLine line = layout_.lineAt(l);
        if (at.y() < line.y() || at.y() >= line.y() + line.height()) continue;
        // Beside the text nothing is hit; xToCursor would otherwise settle on the nearest
        // character.
        if (at.x() < line.x() || at.x() > line.x() + line.naturalTextWidth()) return std::nullopt;
        // Asks for the character under the pointer, not the nearest gap between two, so the right
        // half of a link's last letter still belongs to the link.
        const int position = line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
        for (std::size_t i = 0; i < ranges_.size(); ++i) {
            const Range range = ranges_[i];
            if (position >= range.start && position < range.start + range.length) {
                return props_.spans[i].link;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void RichTextView::mousePressEvent(QMouseEvent* event) {
    const auto link = event->button() == Qt::LeftButton ? link_at(event->position()) : std::nullopt;
    if (!link || !props_.on_link) {
        event->ignore();
        return;
    }
    emit link_clicked(QString::fromStdString(*link));
}

void RichTextView::mouseMoveEvent(QMouseEvent* event) {
    setCursor(link_at(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Ignored even over a link, so the widgets around the text still learn of the move.
    event->ignore();
}

void RichTextView::changeEvent(QEvent* event) {
    // The formats hold faces derived from the inherited font, so a new font makes both them and
    // the line sizes stale.
    if (event->type() == QEvent::FontChange) {
        rebuild_text();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace tarvex_toolkit::controls
