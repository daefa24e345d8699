/*
 * Draws and runs three kinds of two-state control from one set of properties. The set_props
 * overloads turn radio and toggler properties into checkbox ones and pass them to apply, which
 * stores them and decides between a new layout, a repaint or neither. Size hints and painting
 * share mark_width and label_font, so the room asked for matches what is drawn. A click leaves the
 * stored state alone: it emits toggled, and the mark changes when set_props brings a new value.
 */
#include "controls/check_box.hpp"

#include "controls/painting.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {

CheckBox::CheckBox(QWidget* parent) : QWidget(parent) {}

void CheckBox::set_props(const element::CheckboxProps& props) {
    const bool active = static_cast<bool>(props.on_toggle);
    element::CheckboxProps shown = props;
    // Only whether a callback exists matters here, and active already holds that, so the kept copy
    // drops it.
    shown.on_toggle = nullptr;
    apply(std::move(shown), Shape::Box, active);
}

void CheckBox::set_props(const element::RadioProps& props) {
    element::CheckboxProps shown;
    shown.label = props.label;
    shown.checked = props.selected;
    shown.box_size = props.size;
    shown.spacing = props.spacing;
    shown.text_size = props.text_size;
    shown.font = props.font;
    shown.style = props.style;
    apply(std::move(shown), Shape::Circle, props.on_select.has_value());
}

void CheckBox::set_props(const element::TogglerProps& props) {
    element::CheckboxProps shown;
    shown.label = props.label;
    shown.checked = props.toggled;
    shown.box_size = props.size;
    shown.spacing = props.spacing;
    shown.text_size = props.text_size;
    shown.font = props.font;
    shown.style = props.style;
    apply(std::move(shown), Shape::Switch, static_cast<bool>(props.on_toggle));
}

void CheckBox::apply(element::CheckboxProps props, Shape shape, bool active) {
    // These are the inputs of sizeHint and heightForWidth; a change in any of them needs
    // updateGeometry. The comparison has to come before props_ is overwritten.
    const bool resized = shape != shape_ || props.label != props_.label ||
                         props.box_size != props_.box_size || props.spacing != props_.spacing ||
                         props.text_size != props_.text_size || props.font != props_.font;
    const bool changed = resized || active != active_ || props.checked != props_.checked ||
                         props.style != props_.style;
    props_ = std::move(props);
    shape_ = shape;
    active_ = active;
    setCursor(active_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (resized) updateGeometry();
    if (changed) update();
}

qreal CheckBox::mark_width() const {
    // A switch is twice as wide as high: a box_size of 20 gives a 40 by 20 track.
    return shape_ == Shape::Switch ? 2 * props_.box_size : props_.box_size;
}

void CheckBox::paint_mark(QPainter& painter, const QRectF& area,
                          const element::CheckboxLook& look) {
    const qreal size = area.height();
    switch (shape_) {
    case Shape::Box: {
        paint_box(painter, area, look.background, look.border);
        if (!props_.checked) return;
        // The stroke grows with the box but not below 1.5: a 16 high box gets 2, while one of 8
        // gets 1.5 instead of 1.
        QPen pen(to_qcolor(look.icon_color), std::max(1.5, size / 8));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // Left tip, lowest point and right tip of the check mark, as fractions of the box height,
        // so it scales with the box.
        const QPointF points[] = {area.topLeft() + QPointF(size * 0.25, size * 0.52),
                                  area.topLeft() + QPointF(size * 0.43, size * 0.70),
                                  area.topLeft() + QPointF(size * 0.76, size * 0.32)};
        painter.drawPolyline(points, 3);
        return;
    }
    case Shape::Circle: {
        element::Border round = look.border;
        // Half the height as radius rounds the box into a circle, whatever radius the style's
        // border has.
        round.radius = element::Radius::all(size / 2);
        paint_box(painter, area, look.background, round);
        if (!props_.checked) return;
        const qreal dot = size / 4;
        painter.setPen(Qt::NoPen);
        painter.setBrush(to_qcolor(look.icon_color));
        painter.drawEllipse(area.center(), dot, dot);
        return;
    }
    case Shape::Switch: {
        element::Border track = look.border;
        track.radius = element::Radius::all(size / 2);
        paint_box(painter, area, look.background, track);
        // The knob is inset by a tenth of the height, at least 2: a 40 by 20 track gets a radius
        // of 8, and its centre moves between 10 and 30 from the left edge.
        const qreal knob = size / 2 - std::max<qreal>(2, size / 10);
        const qreal x = props_.checked ? area.right() - size / 2 : area.left() + size / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(to_qcolor(look.icon_color));
        painter.drawEllipse(QPointF(x, area.center().y()), knob, knob);
        return;
    }
    }
}

element::ToggleStatus CheckBox::status() const {
    if (!active_) return element::ToggleStatus::Disabled;
    if (hovered_) return element::ToggleStatus::Hovered;
    return element::ToggleStatus::Idle;
}

QFont CheckBox::label_font() const { return font_for(font(), props_.font, props_.text_size); }

QSize CheckBox::sizeHint() const {
    const qreal box = mark_width();
    if (props_.label.empty()) {
        return {static_cast<int>(std::ceil(box)), static_cast<int>(std::ceil(props_.box_size))};
    }
    const QFontMetricsF metrics(label_font());
    const qreal text = metrics.horizontalAdvance(QString::fromStdString(props_.label));
    return {static_cast<int>(std::ceil(box + props_.spacing + text)),
            static_cast<int>(std::ceil(std::max<qreal>(props_.box_size, metrics.height())))};
}

bool CheckBox::hasHeightForWidth() const { return !props_.label.empty(); }

int CheckBox::heightForWidth(int width) const {
    if (props_.label.empty()) return sizeHint().height();
    // What the mark and the spacing leave for the label, at least 1 so a very narrow widget still
    // gives the wrap a positive width. The rectangle's height of 1e6 is there only so that it does
    // not limit the text.
    const qreal room = std::max<qreal>(width - mark_width() - props_.spacing, 1);
    const QFontMetricsF metrics(label_font());
    const QRectF text = metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap,
                                             QString::fromStdString(props_.label));
    return static_cast<int>(
        std::ceil(std::max<qreal>({props_.box_size, metrics.height(), text.height()})));
}

void CheckBox::paintEvent(QPaintEvent*) {
    const element::CheckboxLook& look = props_.style->look(props_.checked, status());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal box = mark_width();
    // The mark is centred on the widget's full height, as the label is below, so both stay level
    // when the label wraps.
    paint_mark(painter, QRectF(0, (height() - props_.box_size) / 2, box, props_.box_size), look);
    if (props_.label.empty()) return;
    painter.setFont(label_font());
    painter.setPen(look.text_color ? to_qcolor(*look.text_color)
                                   : palette().color(QPalette::WindowText));
    const QRectF text_area(box + props_.spacing, 0, width() - box - props_.spacing, height());
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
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
    // Cleared before the checks, so a release outside, or after set_props made the control
    // inactive in mid-press, ends the press without a signal.
    pressed_ = false;
    if (!active_ || !rect().contains(event->position().toPoint())) return;
    // A radio asks to be picked, even when it already is.
    emit toggled(shape_ == Shape::Circle ? true : !props_.checked);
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
