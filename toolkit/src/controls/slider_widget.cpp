/*
 * Paints a slider and a progress bar from their props and turns mouse input on the slider into
 * signals. The slider does not change its own value: a press or a drag goes through drag_to and
 * value_at to the changed signal, and the handle moves once set_props brings a new value. Its
 * status picks the look, which both the painting and the mapping from pointer to value read, so
 * the two agree on the handle's radius.
 */
#include "controls/slider_widget.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {

SliderWidget::SliderWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

void SliderWidget::set_props(const element::SliderProps& props) {
    props_.min = props.min;
    props_.max = props.max;
    props_.step = props.step;
    props_.value = props.value;
    props_.style = props.style;
    // Only whether a handler exists is kept, not the handler itself; values go out through the
    // signals. Losing the handler in mid-drag ends the drag without a released signal.
    active_ = static_cast<bool>(props.on_change);
    if (!active_) dragging_ = false;
    update();
}

element::SliderStatus SliderWidget::status() const {
    // Dragging outranks hovering, so the look holds while the pointer strays off the widget with
    // the button down.
    if (dragging_) return element::SliderStatus::Dragged;
    if (hovered_) return element::SliderStatus::Hovered;
    return element::SliderStatus::Idle;
}

double SliderWidget::value_at(qreal x) const {
    const double radius = props_.style->look(status()).handle_radius;
    // The handle's centre travels from one radius inside the left edge to one inside the right.
    // The floor of 1 avoids a division by zero in a widget no wider than its handle.
    const double span = std::max(1.0, width() - 2 * radius);
    const double share = std::clamp((x - radius) / span, 0.0, 1.0);
    double value = props_.min + share * (props_.max - props_.min);
    if (props_.step > 0) {
        value = props_.min + std::round((value - props_.min) / props_.step) * props_.step;
    }
    // Rounding to a step can pass the end: from 0 to 10 with step 4, the far right gives
    // round(2.5) * 4 = 12, brought back to 10. With step 3 it gives 9, so the maximum itself is
    // not reached.
    return std::clamp<double>(value, props_.min, props_.max);
}

QSize SliderWidget::sizeHint() const {
    const auto& look = props_.style->look(status());
    return {100, static_cast<int>(std::ceil(std::max(2 * look.handle_radius, look.rail_width)))};
}

void SliderWidget::paintEvent(QPaintEvent*) {
    const element::SliderLook& look = props_.style->look(status());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.handle_radius;
    const qreal span = std::max<qreal>(0, width() - 2 * radius);
    const qreal range = props_.max - props_.min;
    // An empty range puts the handle at the start instead of dividing by zero.
    const qreal share = range > 0 ? (props_.value - props_.min) / range : 0;
    const qreal handle_x = radius + share * span;
    const qreal rail_top = (height() - look.rail_width) / 2.0;
    const element::Border rail{.color = element::Color::transparent(),
                               .width = 0,
                               .radius = element::Radius::all(look.rail_radius)};
    paint_box(painter, QRectF(0, rail_top, handle_x, look.rail_width),
              element::Background(look.rail_filled), rail);
    paint_box(painter, QRectF(handle_x, rail_top, width() - handle_x, look.rail_width),
              element::Background(look.rail_unfilled), rail);
    element::Border handle = look.handle_border;
    handle.radius = element::Radius::all(radius);
    // Painted last, to cover the point where the two parts of the rail meet.
    paint_box(painter, QRectF(handle_x - radius, height() / 2.0 - radius, 2 * radius, 2 * radius),
              element::Background(look.handle_color), handle);
}

void SliderWidget::drag_to(qreal x) {
    const double value = value_at(x);
    // Many pointer positions snap to one value, and it is sent once. Exact comparison works
    // because equal steps come from the same arithmetic.
    if (value == last_sent_) return;
    last_sent_ = value;
    emit changed(value);
}

void SliderWidget::mousePressEvent(QMouseEvent* event) {
    if (!active_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Set before drag_to, because value_at reads the handle radius of the dragged look.
    dragging_ = true;
    // Pressing where the value already stands therefore sends nothing.
    last_sent_ = props_.value;
    drag_to(event->position().x());
    update();
}

void SliderWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    drag_to(event->position().x());
}

void SliderWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared before the signal, so that a slot asking for status() no longer sees a drag. The
    // last value sent stands; the release position is not read.
    dragging_ = false;
    update();
    emit released();
}

void SliderWidget::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SliderWidget::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

ProgressBarWidget::ProgressBarWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressBarWidget::set_props(const element::ProgressBarProps& props) {
    if (props == props_) return;
    props_ = props;
    request_repaint(*this);
}

void ProgressBarWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    paint_box(painter, bounds, props_.style.track, props_.style.border);
    const qreal range = props_.max - props_.min;
    const qreal share = range > 0 ? (props_.value - props_.min) / range : 0;
    if (share <= 0) return;
    // A vertical bar grows from the bottom: at height 100 and share 0.3 it starts at y 70 and is
    // 30 high.
    const QRectF filled = props_.vertical ? QRectF(0, bounds.height() * (1 - share), bounds.width(),
                                                   bounds.height() * share)
                                          : QRectF(0, 0, bounds.width() * share, bounds.height());
    // Keeps the border's radius so that the bar's corners match the track's, but draws no second
    // outline.
    element::Border bar = props_.style.border;
    bar.width = 0;
    paint_box(painter, filled, props_.style.bar, bar);
}

} // namespace tarvex_toolkit::controls
