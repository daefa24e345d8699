#include "controls/surface.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"
#include "controls/shadow.hpp"
#include "flex/flex_layout.hpp"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <optional>

namespace tarvex_toolkit::controls {

Surface::Surface(QWidget* parent) : QWidget(parent) {}

Surface::~Surface() { delete shadow_; }

QSize Surface::sizeHint() const { return flex::natural_hint(*this); }

void Surface::set_style(const element::ContainerStyle& style) {
    if (style == style_) return;
    if (style.text_color != style_.text_color) set_text_color(*this, style.text_color);
    if (shows(style.shadow) && !shadow_) shadow_ = new ShadowWidget(*this);
    if (shadow_) shadow_->set_look(style.shadow, style.border.radius);
    // A frozen box paints every pixel itself: Qt leaves what lies beneath it unpainted.
    setAttribute(Qt::WA_OpaquePaintEvent, style.frozen);
    layer_ = QImage();
    style_ = style;
    request_repaint(*this);
}

void Surface::paintEvent(QPaintEvent* event) {
    if (style_.frozen) {
        paint_frozen(event->region());
        return;
    }
    if (!style_.background && style_.border.width <= 0) return;
    QPainter painter(this);
    QRectF bounds = rect();
    if (style_.snap) {
        bounds = QRectF(std::round(bounds.x()), std::round(bounds.y()), std::round(bounds.width()),
                        std::round(bounds.height()));
    }
    paint_box(painter, bounds, style_.background, style_.border);
}

void Surface::showEvent(QShowEvent*) {
    layer_ = QImage();
    // Shown with its window, it has no frame of the window's beneath it to take.
    window_shown_ = window()->testAttribute(Qt::WA_Mapped);
}

void Surface::hideEvent(QHideEvent*) { layer_ = QImage(); }

void Surface::resizeEvent(QResizeEvent*) { layer_ = QImage(); }

void Surface::paint_frozen(const QRegion& region) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!layer_.isNull() && layer_.size() == pixels) {
        painter.drawImage(QPointF(0, 0), layer_);
        return;
    }
    const std::optional<QRect> source = last_frame(painter, pixels);
    // From here on the store holds the box's own pixels where the frame was.
    window_shown_ = false;
    if (source && (QRegion(rect()) - region).isEmpty()) {
        // The box is drawn over the frame where it stands, and what that gives is kept.
        paint_box(painter, rect(), style_.background, style_.border);
        painter.end();
        layer_ = frame_pixels(*source);
        layer_.setDevicePixelRatio(ratio);
        return;
    }
    if (source) {
        layer_ = frame_pixels(*source);
    } else {
        layer_ = beneath(pixels);
    }
    layer_.setDevicePixelRatio(ratio);
    {
        QPainter over(&layer_);
        paint_box(over, rect(), style_.background, style_.border);
    }
    painter.drawImage(QPointF(0, 0), layer_);
}

std::optional<QRect> Surface::last_frame(QPainter& painter, QSize pixels) const {
    // Painted into the window's own store, the box lies over the frame the window showed last:
    // that is what lies beneath it, with nothing painted again.
    QBackingStore* store = window()->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!window_shown_ || !device || device->devType() != QInternal::Image ||
        !painter.paintEngine() || painter.paintEngine()->paintDevice() != device) {
        return std::nullopt;
    }
    const auto& frame = *static_cast<const QImage*>(device);
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const QRect source((QPointF(at) * frame.devicePixelRatio()).toPoint(), pixels);
    if (!frame.rect().contains(source)) return std::nullopt;
    return source;
}

QImage Surface::frame_pixels(const QRect& source) const {
    // Only called once last_frame has found the store to be an image.
    return static_cast<const QImage*>(window()->backingStore()->paintDevice())->copy(source);
}

QImage Surface::beneath(QSize pixels) const {
    // A picture of the window, a first frame, a resize: the parent's lower children painted here.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(window()->palette().window().color());
    QWidget* parent = parentWidget();
    if (!parent) return image;
    for (QObject* child : parent->children()) {
        if (child == this) break;
        auto* below = qobject_cast<QWidget*>(child);
        if (!below || below->isHidden() || below->isWindow()) continue;
        const QRect overlap = below->geometry() & geometry();
        if (overlap.isEmpty()) continue;
        below->render(&image, overlap.topLeft() - pos(), QRegion(overlap.translated(-below->pos())),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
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
