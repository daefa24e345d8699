#include "controls/check_box.hpp"

#include "controls/painting.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tarvex_toolkit::controls {

CheckBox::CheckBox(QWidget* parent) : QWidget(parent) {}

void CheckBox::set_props(const element::CheckboxProps& props) {
    const bool resized = props.label != props_.label || props.box_size != props_.box_size ||
                         props.spacing != props_.spacing || props.text_size != props_.text_size ||
                         props.font != props_.font;
    props_.label = props.label;
    props_.checked = props.checked;
    props_.box_size = props.box_size;
    props_.spacing = props.spacing;
    props_.text_size = props.text_size;
    props_.font = props.font;
    props_.style = props.style;
    active_ = static_cast<bool>(props.on_toggle);
    setCursor(active_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (resized) updateGeometry();
    update();
}

element::ToggleStatus CheckBox::status() const {
    if (!active_) return element::ToggleStatus::Disabled;
    if (hovered_) return element::ToggleStatus::Hovered;
    return element::ToggleStatus::Idle;
}

QFont CheckBox::label_font() const { return font_for(font(), props_.font, props_.text_size); }

QSize CheckBox::sizeHint() const {
    const qreal box = props_.box_size;
    if (props_.label.empty())
        return {static_cast<int>(std::ceil(box)), static_cast<int>(std::ceil(box))};
    const QFontMetricsF metrics(label_font());
    const qreal text = metrics.horizontalAdvance(QString::fromStdString(props_.label));
    return {static_cast<int>(std::ceil(box + props_.spacing + text)),
            static_cast<int>(std::ceil(std::max(box, metrics.height())))};
}

void CheckBox::paintEvent(QPaintEvent*) {
    const element::CheckboxLook& look = props_.style.look(props_.checked, status());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal box = props_.box_size;
    const QRectF square(0, (height() - box) / 2, box, box);
    paint_box(painter, square, look.background, look.border);
    if (props_.checked) {
        QPen pen(to_qcolor(look.icon_color), std::max(1.5, box / 8));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF points[] = {square.topLeft() + QPointF(box * 0.25, box * 0.52),
                                  square.topLeft() + QPointF(box * 0.43, box * 0.70),
                                  square.topLeft() + QPointF(box * 0.76, box * 0.32)};
        painter.drawPolyline(points, 3);
    }
    if (props_.label.empty()) return;
    painter.setFont(label_font());
    painter.setPen(look.text_color ? to_qcolor(*look.text_color)
                                   : palette().color(QPalette::WindowText));
    const QRectF text_area(box + props_.spacing, 0, width() - box - props_.spacing, height());
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(props_.label));
}

void CheckBox::mousePressEvent(QMouseEvent* event) {
    if (!active_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
}

void CheckBox::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = false;
    if (active_ && rect().contains(event->position().toPoint())) emit toggled(!props_.checked);
}

void CheckBox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void CheckBox::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace tarvex_toolkit::controls
