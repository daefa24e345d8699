/*
 * Turns mouse events into a few flags (active, pressed, hovered) and paints the box that the style
 * gives for the status they add up to. Event handlers and setters change a flag, then call
 * refresh_look, which repaints only when the status differs from the one last shown. paintEvent
 * asks for the status afresh and keeps nothing.
 */
#include "controls/button_widget.hpp"

#include "controls/painting.hpp"
#include "controls/surface.hpp"

#include <QMouseEvent>
#include <QPainter>

namespace tarvex_toolkit::controls {

ButtonWidget::ButtonWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    refresh_look();
}

void ButtonWidget::set_style(const element::ButtonStyle& style) {
    if (style == style_) return;
    style_ = style;
    // A new style can change the look while the status stays the same, so the remembered status is
    // dropped; refresh_look would otherwise return early and keep the old colours.
    shown_status_.reset();
    refresh_look();
}

void ButtonWidget::set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    if (!active) pressed_ = false;
    refresh_look();
}

element::ButtonStatus ButtonWidget::status() const {
    if (!active_) return element::ButtonStatus::Disabled;
    if (pressed_) return element::ButtonStatus::Pressed;
    if (hovered_) return element::ButtonStatus::Hovered;
    return element::ButtonStatus::Active;
}

void ButtonWidget::refresh_look() {
    const element::ButtonStatus now = status();
    if (shown_status_ == now) return;
    const element::ButtonLook& look = style_.look(now);
    const bool recolour =
        !shown_status_ || style_.look(*shown_status_).text_color != look.text_color;
    shown_status_ = now;
    if (recolour) set_text_color(*this, look.text_color);
    update();
}

void ButtonWidget::paintEvent(QPaintEvent*) {
    const element::ButtonLook& look = style_.look(status());
    QPainter painter(this);
    paint_box(painter, rect(), look.background, look.border);
}

void ButtonWidget::mousePressEvent(QMouseEvent* event) {
    if (!active_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    refresh_look();
}

void ButtonWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    // A held button keeps the mouse, so moves arrive from outside too; this leaves hovered_ right
    // for the status shown after release.
    hovered_ = rect().contains(event->position().toPoint());
    refresh_look();
}

void ButtonWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared before the signal, so a slot sees the button already released.
    pressed_ = false;
    refresh_look();
    if (active_ && rect().contains(event->position().toPoint())) emit clicked();
}

void ButtonWidget::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refresh_look();
    QWidget::enterEvent(event);
}

void ButtonWidget::leaveEvent(QEvent* event) {
    hovered_ = false;
    refresh_look();
    QWidget::leaveEvent(event);
}

} // namespace tarvex_toolkit::controls
