/*
 * Draws a divider as a thin box centred in the widget. The thickness decides the space asked of
 * the layout, while the style's width decides how much of it is painted.
 */
#include "controls/rule_line.hpp"

#include "controls/painting.hpp"

#include <QPainter>

#include <cmath>

namespace tarvex_toolkit::controls {

RuleLine::RuleLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RuleLine::set_props(const element::RuleProps& props) {
    if (props == props_) return;
    // Just these two feed sizeHint; other changes need a repaint alone.
    const bool resized = props.axis != props_.axis || props.thickness != props_.thickness;
    props_ = props;
    if (resized) updateGeometry();
    update();
}

QSize RuleLine::sizeHint() const {
    // Rounded up, so a thickness of 1.5 gets 2 whole pixels. The 0 along the line leaves its
    // length to the layout.
    const int thickness = static_cast<int>(std::ceil(props_.thickness));
    return props_.axis == element::Axis::Horizontal ? QSize(0, thickness) : QSize(thickness, 0);
}

void RuleLine::paintEvent(QPaintEvent*) {
    const qreal line = props_.style.width;
    if (line <= 0) return;
    const QRectF bounds = rect();
    // A line of width 1 in a height of 9 starts at (9 - 1) / 2 = 4.
    const QRectF drawn = props_.axis == element::Axis::Horizontal
                             ? QRectF(0, (bounds.height() - line) / 2, bounds.width(), line)
                             : QRectF((bounds.width() - line) / 2, 0, line, bounds.height());
    QPainter painter(this);
    paint_box(painter, drawn, element::Background(props_.style.color),
              element::Border{.color = element::Color::transparent(),
                              .width = 0,
                              .radius = props_.style.radius});
}

} // namespace tarvex_toolkit::controls
