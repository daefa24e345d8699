#include "controls/painting.hpp"

#include "element/node.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::controls {

namespace {
int font_weight(element::FontWeight weight) {
    switch (weight) {
    case element::FontWeight::Thin:
        return QFont::Thin;
    case element::FontWeight::ExtraLight:
        return QFont::ExtraLight;
    case element::FontWeight::Light:
        return QFont::Light;
    case element::FontWeight::Normal:
        return QFont::Normal;
    case element::FontWeight::Medium:
        return QFont::Medium;
    case element::FontWeight::Semibold:
        return QFont::DemiBold;
    case element::FontWeight::Bold:
        return QFont::Bold;
    case element::FontWeight::ExtraBold:
        return QFont::ExtraBold;
    case element::FontWeight::Black:
        return QFont::Black;
    }
    return QFont::Normal;
}

int font_stretch(element::FontStretch stretch) {
    switch (stretch) {
    case element::FontStretch::UltraCondensed:
        return QFont::UltraCondensed;
    case element::FontStretch::ExtraCondensed:
        return QFont::ExtraCondensed;
    case element::FontStretch::Condensed:
        return QFont::Condensed;
    case element::FontStretch::SemiCondensed:
        return QFont::SemiCondensed;
    case element::FontStretch::Normal:
        return QFont::Unstretched;
    case element::FontStretch::SemiExpanded:
        return QFont::SemiExpanded;
    case element::FontStretch::Expanded:
        return QFont::Expanded;
    case element::FontStretch::ExtraExpanded:
        return QFont::ExtraExpanded;
    case element::FontStretch::UltraExpanded:
        return QFont::UltraExpanded;
    }
    return QFont::Unstretched;
}

QFont::Style font_style(element::FontStyle style) {
    switch (style) {
    case element::FontStyle::Normal:
        return QFont::StyleNormal;
    case element::FontStyle::Italic:
        return QFont::StyleItalic;
    case element::FontStyle::Oblique:
        return QFont::StyleOblique;
    }
    return QFont::StyleNormal;
}
} // namespace

QColor to_qcolor(const element::Color& color) {
    return QColor::fromRgbF(color.r, color.g, color.b, color.a);
}

QBrush brush_for(const element::Background& background, const QRectF& bounds) {
    if (const auto* color = std::get_if<element::Color>(&background)) return to_qcolor(*color);
    const auto& gradient = std::get<element::LinearGradient>(background);
    // Angle 0 points up; the gradient line crosses the centre and reaches both far corners.
    const qreal dx = std::sin(gradient.angle);
    const qreal dy = -std::cos(gradient.angle);
    const qreal half = std::abs(bounds.width() / 2 * dx) + std::abs(bounds.height() / 2 * dy);
    const QPointF centre = bounds.center();
    QLinearGradient linear(centre - QPointF(dx, dy) * half, centre + QPointF(dx, dy) * half);
    for (const element::GradientStop& stop : gradient.stops) {
        linear.setColorAt(stop.offset, to_qcolor(stop.color));
    }
    return linear;
}

QPainterPath rounded_rect(const QRectF& bounds, const element::Radius& radius) {
    const qreal limit = std::min(bounds.width(), bounds.height()) / 2;
    auto fit = [limit](float r) { return std::clamp<qreal>(r, 0, limit); };
    const qreal tl = fit(radius.top_left);
    const qreal tr = fit(radius.top_right);
    const qreal br = fit(radius.bottom_right);
    const qreal bl = fit(radius.bottom_left);
    QPainterPath path;
    path.moveTo(bounds.left() + tl, bounds.top());
    path.lineTo(bounds.right() - tr, bounds.top());
    path.arcTo(QRectF(bounds.right() - 2 * tr, bounds.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(bounds.right(), bounds.bottom() - br);
    path.arcTo(QRectF(bounds.right() - 2 * br, bounds.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(bounds.left() + bl, bounds.bottom());
    path.arcTo(QRectF(bounds.left(), bounds.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(bounds.left(), bounds.top() + tl);
    path.arcTo(QRectF(bounds.left(), bounds.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void paint_box(QPainter& painter, const QRectF& bounds,
               const std::optional<element::Background>& background,
               const element::Border& border) {
    const bool has_border = border.width > 0 && border.color.a > 0;
    if (!background && !has_border) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (background) {
        painter.fillPath(rounded_rect(bounds, border.radius), brush_for(*background, bounds));
    }
    if (has_border) {
        const qreal inset = border.width / 2.0;
        element::Radius inner = border.radius;
        for (float* r :
             {&inner.top_left, &inner.top_right, &inner.bottom_right, &inner.bottom_left}) {
            *r = std::max(0.0f, *r - static_cast<float>(inset));
        }
        QPen pen(to_qcolor(border.color), border.width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded_rect(bounds.adjusted(inset, inset, -inset, -inset), inner));
    }
    painter.restore();
}

QFont font_for(QFont base, const std::optional<element::Font>& font, std::optional<float> size) {
    if (font) {
        if (!font->family.empty()) base.setFamilies({QString::fromStdString(font->family)});
        base.setWeight(static_cast<QFont::Weight>(font_weight(font->weight)));
        base.setStretch(font_stretch(font->stretch));
        base.setStyle(font_style(font->style));
    }
    if (size && *size > 0) base.setPixelSize(std::max(1, static_cast<int>(std::lround(*size))));
    return base;
}

Qt::CursorShape to_qt_cursor(element::CursorShape shape) {
    using element::CursorShape;
    switch (shape) {
    case CursorShape::Default:
        return Qt::ArrowCursor;
    case CursorShape::Pointer:
        return Qt::PointingHandCursor;
    case CursorShape::Text:
        return Qt::IBeamCursor;
    case CursorShape::Grab:
        return Qt::OpenHandCursor;
    case CursorShape::Grabbing:
        return Qt::ClosedHandCursor;
    case CursorShape::Move:
        return Qt::SizeAllCursor;
    case CursorShape::Crosshair:
        return Qt::CrossCursor;
    case CursorShape::NotAllowed:
        return Qt::ForbiddenCursor;
    case CursorShape::ResizeHorizontal:
        return Qt::SizeHorCursor;
    case CursorShape::ResizeVertical:
        return Qt::SizeVerCursor;
    case CursorShape::ResizeDiagonalUp:
        return Qt::SizeBDiagCursor;
    case CursorShape::ResizeDiagonalDown:
        return Qt::SizeFDiagCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace tarvex_toolkit::controls
