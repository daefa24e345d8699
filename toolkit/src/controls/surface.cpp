#include "controls/surface.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace tarvex_toolkit::controls {

Surface::Surface(QWidget* parent) : QWidget(parent) {}

void Surface::set_style(const element::ContainerStyle& style) {
    if (style == style_) return;
    if (style.text_color != style_.text_color) set_text_color(*this, style.text_color);
    if (style.shadow != style_.shadow) set_shadow(*this, style.shadow);
    style_ = style;
    request_repaint(*this);
}

void Surface::paintEvent(QPaintEvent*) {
    if (!style_.background && style_.border.width <= 0) return;
    QPainter painter(this);
    QRectF bounds = rect();
    if (style_.snap) {
        bounds = QRectF(std::round(bounds.x()), std::round(bounds.y()), std::round(bounds.width()),
                        std::round(bounds.height()));
    }
    paint_box(painter, bounds, style_.background, style_.border);
}

void set_text_color(QWidget& widget, const std::optional<element::Color>& color) {
    if (!color) {
        // A palette that sets no role hands every role back to the parent's.
        widget.setPalette(QPalette());
        return;
    }
    QPalette palette;
    palette.setColor(QPalette::WindowText, to_qcolor(*color));
    palette.setColor(QPalette::Text, to_qcolor(*color));
    palette.setColor(QPalette::ButtonText, to_qcolor(*color));
    widget.setPalette(palette);
}

void set_shadow(QWidget& widget, const element::Shadow& shadow) {
    if (shadow.color.a <= 0 || (shadow.blur <= 0 && shadow.offset == element::Vector{})) {
        widget.setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsDropShadowEffect(&widget);
    effect->setColor(to_qcolor(shadow.color));
    effect->setOffset(shadow.offset.x, shadow.offset.y);
    effect->setBlurRadius(shadow.blur);
    widget.setGraphicsEffect(effect);
}

} // namespace tarvex_toolkit::controls
