/*
 * Breaks a paragraph into lines, stacks them in boxes of a set or growing height and reports the
 * width and height they take. Content first has its line breaks turned into ones Qt honours and is
 * put on a layout with its font. The layout then goes through `lay_out_lines`, which leaves the
 * placed lines in it ready to draw. Sizes stay fractional until the helpers round them up to whole
 * pixels.
 */
#include "controls/text_lines.hpp"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {
namespace {

// Wide enough for any line, so unbounded text never wraps.
constexpr qreal kUnboundedWidth = 1 << 24;

Qt::Alignment horizontal(element::Alignment alignment) {
    switch (alignment) {
    case element::Alignment::Start:
        return Qt::AlignLeft;
    case element::Alignment::Center:
        return Qt::AlignHCenter;
    case element::Alignment::End:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

} // namespace

QString displayed_text(const std::string& content) {
    QString text = QString::fromStdString(content);
    // CR LF goes first: replacing the lone LF before it would leave a stray CR in front of each
    // separator.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

QSize natural_size(const TextLines& lines) {
    return {static_cast<int>(std::ceil(lines.natural_width)), whole_height(lines)};
}

int whole_height(const TextLines& lines) { return static_cast<int>(std::ceil(lines.height)); }

TextLines lay_out_lines(QTextLayout& layout, qreal width, const LineShape& shape) {
    const bool unbounded = width < 0;
    // Centred or end-aligned lines in the unbounded width land millions of pixels to the right, so
    // only start-aligned ones can be drawn from an unbounded layout.
    QTextOption option(horizontal(shape.align_x));
    option.setWrapMode(shape.wrapping == element::Wrapping::Word && !unbounded
                           ? QTextOption::WrapAtWordBoundaryOrAnywhere
                           : QTextOption::NoWrap);
    layout.setTextOption(option);
    TextLines lines{.width = width};
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line is laid out only once given a width; unbounded text gets one it never fills.
        line.setLineWidth(unbounded ? kUnboundedWidth : width);
        const qreal box =
            shape.grow_to_fit ? std::max(shape.line_height, line.height()) : shape.line_height;
        // Half the spare height goes above the line: in a 20-high box a 16-high line starts 2
        // down, and a 24-high one that may not grow its box starts 2 above it.
        line.setPosition(QPointF(0, lines.height + (box - line.height()) / 2));
        lines.height += box;
        lines.natural_width = std::max(lines.natural_width, line.naturalTextWidth());
    }
    layout.endLayout();
    lines.height = std::max(lines.height, shape.line_height);
    return lines;
}

} // namespace tarvex_toolkit::controls
