#include "controls/text_view.hpp"

#include "controls/painting.hpp"

#include <QEvent>
#include <QFontInfo>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace tarvex_toolkit::controls {

namespace {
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

// Line breaks in the content must start new lines, which QTextLayout does only for the
// Unicode line separator.
QString displayed(const std::string& content) {
    QString text = QString::fromStdString(content);
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
} // namespace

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
    if (props.content != props_.content) text_ = displayed(props.content);
    props_ = props;
    if (reshaped) {
        forget_layout();
        updateGeometry();
    }
    update();
}

QFont TextView::text_font() const { return font_for(font(), props_.font, props_.size); }

qreal TextView::line_height() const {
    const float size = props_.size ? *props_.size : QFontInfo(text_font()).pixelSize();
    return std::max<qreal>(props_.line_height.to_pixels(size), 1);
}

void TextView::forget_layout() {
    lines_.reset();
    natural_.reset();
}

const TextView::Lines& TextView::lay_out(qreal width) const {
    const bool unbounded = width < 0;
    std::optional<Lines>& cached = unbounded ? natural_ : lines_;
    if (cached && cached->width == width) return *cached;
    layout_.setText(text_);
    layout_.setFont(text_font());
    QTextOption option(horizontal(props_.align_x));
    option.setWrapMode(props_.wrapping == element::Wrapping::Word && !unbounded
                           ? QTextOption::WrapAtWordBoundaryOrAnywhere
                           : QTextOption::NoWrap);
    layout_.setTextOption(option);
    Lines lines{.width = width};
    const qreal height = line_height();
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        // A line is laid out only once given a width; unbounded text gets one it never fills.
        line.setLineWidth(unbounded ? kUnboundedWidth : width);
        // Each line sits centred in a box of the requested line height.
        line.setPosition(QPointF(0, lines.count * height + (height - line.height()) / 2));
        lines.natural_width = std::max(lines.natural_width, line.naturalTextWidth());
        ++lines.count;
    }
    layout_.endLayout();
    lines.count = std::max(lines.count, 1);
    // The layout now holds lines for `width`; an unbounded pass leaves the bounded cache stale.
    if (unbounded) lines_.reset();
    cached = lines;
    return *cached;
}

QSize TextView::sizeHint() const {
    const Lines& natural = lay_out(-1);
    return {static_cast<int>(std::ceil(natural.natural_width)),
            static_cast<int>(std::ceil(natural.count * line_height()))};
}

QSize TextView::minimumSizeHint() const { return {0, 0}; }

bool TextView::hasHeightForWidth() const { return props_.wrapping == element::Wrapping::Word; }

int TextView::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(lay_out(width).count * line_height()));
}

void TextView::paintEvent(QPaintEvent*) {
    const Lines& lines = lay_out(width());
    const qreal text_height = lines.count * line_height();
    qreal top = 0;
    switch (props_.align_y) {
    case element::Alignment::Start:
        break;
    case element::Alignment::Center:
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
        forget_layout();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace tarvex_toolkit::controls
