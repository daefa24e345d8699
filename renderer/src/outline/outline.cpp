#include "outline/outline.hpp"

#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace tarvex_renderer::outline {

void paint_outline(QPainter& painter, const QRegion& repainted) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const qreal width = kWidth / std::max<qreal>(ratio, 0.01);
    const QColor red(255, 0, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& rect : repainted) {
        const QRectF r(rect);
        const qreal across = std::min(width, r.width() / 2);
        const qreal down = std::min(width, r.height() / 2);
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), down), red);
        painter.fillRect(QRectF(r.left(), r.bottom() - down, r.width(), down), red);
        painter.fillRect(QRectF(r.left(), r.top(), across, r.height()), red);
        painter.fillRect(QRectF(r.right() - across, r.top(), across, r.height()), red);
    }
    painter.restore();
}

} // namespace tarvex_renderer::outline
