#include "controls/surface.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"
#include "controls/shadow.hpp"
#include "flex/flex_layout.hpp"

#include <QPainter>

#include <cmath>

namespace tarvex_toolkit::controls {

Surface::Surface(QWidget* parent) : QWidget(parent) {}

Surface::~Surface() { delete shadow_; }

QSize Surface::sizeHint() const { return flex::natural_hint(*this); }

void Surface::set_style(const element::ContainerStyle& style) {
    if (style == style_) return;
    if (style.text_color != style_.text_color) set_text_color(*this, style.text_color);
    if (shows(style.shadow) && !shadow_) shadow_ = new ShadowWidget(*this);
    if (shadow_) shadow_->set_look(style.shadow, style.border.radius);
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

} // namespace tarvex_toolkit::controls
