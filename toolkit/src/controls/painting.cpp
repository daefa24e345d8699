/*
 * Turns element colours, gradients, radii, fonts and cursors into their Qt counterparts and paints
 * boxes with them. paint_box picks one of two routes: box_parts cuts a large box of one colour
 * that sits on whole device pixels into rectangles and four corner squares, while paint_box_path
 * fills and strokes the whole outline. The first route draws its corners through the second, so
 * both rest on the geometry of fitted_radius, rounded_rect and border_corners. Nothing is kept
 * between calls, and painter settings changed for a box are restored before returning.
 */
#include "controls/painting.hpp"

#include "element/node.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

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
    // Reached only by a value that matches no case, since each case returns.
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
        // Unstretched is a real factor (100), so it replaces any stretch the base font carries.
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

QGradientStops gradient_stops(const std::vector<element::GradientStop>& stops) {
    if (stops.empty()) return {{0.0, QColor(0, 0, 0)}};
    // The gradient serves only to order the stops: setColorAt inserts by offset and replaces a
    // stop already there. Stops given at 0.7 then 0.2 come out as 0.2, 0.7, and of two at the same
    // offset the later colour wins.
    QLinearGradient sorted;
    for (const element::GradientStop& stop : stops) {
        // The finite test has to come first, because clamp hands NaN back unchanged. An offset of
        // 1.4 becomes 1, while infinity becomes 0.
        const double offset = std::isfinite(stop.offset) ? std::clamp(stop.offset, 0.0f, 1.0f) : 0;
        sorted.setColorAt(offset, to_qcolor(stop.color));
    }
    return sorted.stops();
}

QBrush brush_for(const element::Background& background, const QRectF& bounds) {
    if (const auto* color = std::get_if<element::Color>(&background)) return to_qcolor(*color);
    const auto& gradient = std::get<element::LinearGradient>(background);
    const qreal angle = std::isfinite(gradient.angle) ? gradient.angle : 0;
    // Angle 0 points up and turns clockwise.
    const qreal dx = std::sin(angle);
    // Negated because y grows downwards: angle 0 gives (0, -1), and a quarter turn in radians
    // gives (1, 0), to the right.
    const qreal dy = -std::cos(angle);
    // Half the gradient line's length. A 200 by 100 box at an eighth of a turn has projections of
    // about 70.7 and 35.4; the larger is taken, so around the centre (100, 50) the line runs from
    // (50, 100) to (150, 0).
    const qreal half =
        std::max(std::abs(bounds.width() / 2 * dx), std::abs(bounds.height() / 2 * dy));
    const QPointF centre = bounds.center();
    QLinearGradient linear(centre - QPointF(dx, dy) * half, centre + QPointF(dx, dy) * half);
    linear.setStops(gradient_stops(gradient.stops));
    return linear;
}

element::Radius fitted_radius(const QRectF& bounds, const element::Radius& radius) {
    const auto limit = static_cast<float>(std::min(bounds.width(), bounds.height()) / 2);
    const auto fit = [limit](float r) {
        // Written as a negation so that NaN, like a negative radius, comes out as 0.
        if (!(r > 0)) return 0.0f;
        return std::min(r, std::max(limit, 0.0f));
    };
    return {fit(radius.top_left), fit(radius.top_right), fit(radius.bottom_right),
            fit(radius.bottom_left)};
}

QPainterPath rounded_rect(const QRectF& bounds, const element::Radius& radius) {
    const element::Radius r = fitted_radius(bounds, radius);
    QPainterPath path;
    // A 20 by 20 box with radii of 10 or more gets here, as fitting brings them all to 10. The
    // comparison is exact: a half side that a float cannot hold, such as 10.05, fails it and takes
    // the arcs below.
    if (r.top_left == r.top_right && r.top_left == r.bottom_right && r.top_left == r.bottom_left &&
        r.top_left > 0 && r.top_left == bounds.width() / 2 && r.top_left == bounds.height() / 2) {
        path.addEllipse(bounds);
        return path;
    }
    const qreal tl = r.top_left;
    const qreal tr = r.top_right;
    const qreal br = r.bottom_right;
    const qreal bl = r.bottom_left;
    // Runs clockwise from the end of the top left curve. Qt's angles grow anticlockwise from three
    // o'clock, hence the sweeps of -90. In a 100 by 60 box at the origin with a top right radius
    // of 8, the line stops at (92, 0) and the arc, in a 16 by 16 square, ends at (100, 8). A
    // radius of 0 gives arcTo a null rectangle, which adds nothing, so the two lines meet in a
    // square corner.
    path.moveTo(bounds.left() + tl, bounds.top());
    path.lineTo(bounds.right() - tr, bounds.top());
    path.arcTo(QRectF(bounds.right() - 2 * tr, bounds.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(bounds.right(), bounds.bottom() - br);
    path.arcTo(QRectF(bounds.right() - 2 * br, bounds.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(bounds.left() + bl, bounds.bottom());
    path.arcTo(QRectF(bounds.left(), bounds.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(bounds.left(), bounds.top() + tl);
    path.arcTo(QRectF(bounds.left(), bounds.top(), 2 * tl, 2 * tl), 180, -90);
    // Closing gives the stroke a join at the starting point instead of two line ends.
    path.closeSubpath();
    return path;
}

namespace {

/// A border's radii along the box inset by half its width.
struct BorderCorners {
    element::Radius radius;
    /// Some corner's radius left nothing and came out square: the box's rounded outline must
    /// cut it.
    bool masked = false;
};

/// Each of `fill`'s radii less `half`; a radius that leaves nothing comes out square.
BorderCorners border_corners(const element::Radius& fill, float half, const QRectF& inset) {
    // `fill` must be fitted already, since a negative radius would count as masked. The stroke
    // reaches `half` outwards from its path, so a path radius of r - half puts its outer edge on
    // radius r. With half = 2, a radius of 8 becomes 6, and a radius of 1 or 2 becomes 0 and sets
    // `masked`.
    BorderCorners corners;
    const auto inner = [&](float r) {
        // A corner that was square from the start needs no cut, so it leaves `masked` alone.
        if (r == 0) return 0.0f;
        if (r > half) return r - half;
        corners.masked = true;
        return 0.0f;
    };
    corners.radius = fitted_radius(inset, {inner(fill.top_left), inner(fill.top_right),
                                           inner(fill.bottom_right), inner(fill.bottom_left)});
    return corners;
}

/// How wide a box's border is drawn: at most half the box; 0 when there is none to see.
qreal drawn_border_width(const QRectF& bounds, const element::Border& border) {
    // A 100 by 6 box asking for a border of 5 gets 3, so the top and bottom strokes meet in the
    // middle. An empty box gives 0.
    const qreal width =
        std::min({static_cast<qreal>(border.width), bounds.width() / 2, bounds.height() / 2});
    return width > 0 && border.color.a > 0 ? width : 0;
}

} // namespace

void paint_box_path(QPainter& painter, const QRectF& bounds,
                    const std::optional<element::Background>& background,
                    const element::Border& border) {
    const qreal width = drawn_border_width(bounds, border);
    const bool has_border = width > 0;
    if (!background && !has_border) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = rounded_rect(bounds, border.radius);
    if (background) painter.fillPath(outline, brush_for(*background, bounds));
    if (has_border) {
        const auto half = static_cast<float>(width / 2);
        // A stroke lies half on each side of its path: a border of 4 follows a path 2 inside the
        // edge and covers 0 to 4.
        const QRectF inset = bounds.adjusted(half, half, -half, -half);
        const BorderCorners corners =
            border_corners(fitted_radius(bounds, border.radius), half, inset);
        // Intersecting keeps the clip the painter already has, such as the caller's own; replacing
        // it would let the border paint outside that.
        if (corners.masked) painter.setClipPath(outline, Qt::IntersectClip);
        QPen pen(to_qcolor(border.color), width);
        // Qt's default join is a bevel, which would cut the tips off square corners.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // drawPath also fills with the painter's current brush, which would cover the background.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded_rect(inset, corners.radius));
    }
    painter.restore();
}

namespace {

// A box narrower or lower than this is cheaper to paint as one path.
constexpr qreal kPartsFromSide = 48;

bool whole(qreal value) { return std::abs(value - std::round(value)) < 1e-6; }

/// Where a box's fill and border cover whole device pixels: in its straight runs, when its
/// edges and its border's width fall on pixel boundaries. There the antialiased path gives
/// every pixel all of the colour, which a rectangle gives too, at a fraction of the cost.
struct BoxParts {
    /// The squares at the corners, in device pixels: the path's curves, painted clipped.
    std::array<QRect, 4> corners;
    /// Between the corners, in device pixels: the fill's rest and the border's straight runs.
    QRegion fill;
    // Lies within `fill` and is painted after it, so a translucent border shows the fill beneath,
    // as it does with the path.
    QRegion border;
};

std::optional<BoxParts> box_parts(const QTransform& device, const QRectF& bounds,
                                  const element::Radius& radius, qreal border_width) {
    if (bounds.width() < kPartsFromSide || bounds.height() < kPartsFromSide) return std::nullopt;
    // A translation or an even scale keeps rectangles rectangles.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0)
        return std::nullopt;
    const qreal scale = device.m11();
    const QRectF mapped = device.mapRect(bounds);
    const qreal line = border_width * scale;
    // At scale 1.5 an edge at 10 lands on 15 and passes, while one at 11 lands on 16.5 and sends
    // the box to the path. Likewise a border of 2 becomes 3 pixels, but a border of 1 becomes 1.5
    // and is refused.
    if (!whole(mapped.left()) || !whole(mapped.top()) || !whole(mapped.right()) ||
        !whole(mapped.bottom()) || !whole(line)) {
        return std::nullopt;
    }
    const QRect box(QPoint(static_cast<int>(std::lround(mapped.left())),
                           static_cast<int>(std::lround(mapped.top()))),
                    QSize(static_cast<int>(std::lround(mapped.width())),
                          static_cast<int>(std::lround(mapped.height()))));
    const int lines = static_cast<int>(std::lround(line));
    // Each corner's square holds its curve and the border's width, at least a pixel.
    const auto side = [&](float r) {
        // Rounded up so that a partly covered pixel belongs to the corner: a radius of 5 at scale
        // 1.5 is 7.5, giving a side of 8. The small subtraction keeps rounding noise just above 8
        // from giving 9.
        return std::max(
            {static_cast<int>(std::ceil(static_cast<qreal>(r) * scale - 1e-6)), lines, 1});
    };
    const int top_left = side(radius.top_left);
    const int top_right = side(radius.top_right);
    const int bottom_right = side(radius.bottom_right);
    const int bottom_left = side(radius.bottom_left);
    // Squares sharing a side must not overlap, or common pixels would be painted twice, which
    // shows with translucent colours. A side of 50 at scale 1.5 is 75 pixels; two radii of 25 need
    // 38 each, 76 in all, so the box goes to the path. An exact fit is allowed and leaves no run
    // between them.
    if (top_left + top_right > box.width() || bottom_left + bottom_right > box.width() ||
        top_left + bottom_left > box.height() || top_right + bottom_right > box.height()) {
        return std::nullopt;
    }
    BoxParts parts;
    // Far edges are written as left plus width because QRect::right() is one less than that, and
    // bottom() likewise.
    parts.corners = {
        QRect(box.left(), box.top(), top_left, top_left),
        QRect(box.left() + box.width() - top_right, box.top(), top_right, top_right),
        QRect(box.left() + box.width() - bottom_right, box.top() + box.height() - bottom_right,
              bottom_right, bottom_right),
        QRect(box.left(), box.top() + box.height() - bottom_left, bottom_left, bottom_left)};
    QRegion rest(box);
    for (const QRect& corner : parts.corners) {
        rest -= corner;
    }
    parts.fill = rest;
    if (lines > 0) {
        // The box's frame, `lines` thick, without its corners. For a 100 by 60 box with squares of
        // 8 and a 2 pixel line, this leaves two runs of 84 by 2 and two of 2 by 44.
        parts.border = rest - QRegion(box.adjusted(lines, lines, -lines, -lines));
    }
    return parts;
}

} // namespace

void paint_box(QPainter& painter, const QRectF& bounds,
               const std::optional<element::Background>& background,
               const element::Border& border) {
    const qreal width = drawn_border_width(bounds, border);
    const bool has_border = width > 0;
    if (!background && !has_border) return;
    const element::Radius radius = fitted_radius(bounds, border.radius);
    // A gradient's rectangles are shaded a shade apart from its path, and a masked corner's
    // cut reaches past its square: both are painted whole.
    const bool solid = !background || std::holds_alternative<element::Color>(*background);
    std::optional<BoxParts> parts;
    // Without a border there is no stroke to cut, so no corner can be masked.
    if (solid && (!has_border ||
                  !border_corners(radius, static_cast<float>(width / 2),
                                  bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2))
                       .masked)) {
        parts = box_parts(painter.deviceTransform(), bounds, radius, has_border ? width : 0);
    }
    if (!parts) {
        paint_box_path(painter, bounds, background, border);
        return;
    }
    // The runs between the corners as rectangles, in device pixels; each corner as the path,
    // clipped to its square. The parts do not overlap, so each pixel gets the fill then the
    // border, as from the whole path.
    const QTransform to_logical = painter.deviceTransform().inverted();
    if (background) {
        const QBrush brush = brush_for(*background, bounds);
        for (const QRect& run : parts->fill) {
            // fillRect takes logical coordinates, so each run is mapped back. The inverse exists
            // because box_parts accepts only a positive scale.
            painter.fillRect(to_logical.mapRect(QRectF(run)), brush);
        }
    }
    if (has_border) {
        const QColor color = to_qcolor(border.color);
        for (const QRect& run : parts->border) {
            painter.fillRect(to_logical.mapRect(QRectF(run)), color);
        }
    }
    for (const QRect& corner : parts->corners) {
        // Saved anew for each corner, because the clip is intersected: without the restore, the
        // next square would be cut by the previous one and little or nothing of it would be
        // painted.
        painter.save();
        painter.setClipRect(to_logical.mapRect(QRectF(corner)), Qt::IntersectClip);
        paint_box_path(painter, bounds, background, border);
        painter.restore();
    }
}

QFont font_for(QFont base, const std::optional<element::Font>& font, std::optional<float> size) {
    // A given font sets weight, stretch and style even when they are normal, overriding a bold or
    // italic base; only an empty family leaves the base's in place.
    if (font) {
        if (!font->family.empty()) base.setFamilies({QString::fromStdString(font->family)});
        base.setWeight(static_cast<QFont::Weight>(font_weight(font->weight)));
        base.setStretch(font_stretch(font->stretch));
        base.setStyle(font_style(font->style));
    }
    // Qt takes whole pixel sizes above 0: 13.6 becomes 14 and 0.3 becomes 1. A size of 0 or less,
    // or NaN, keeps the base's size.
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
        // The BDiag cursor rises to the right, and FDiag falls to the right.
        return Qt::SizeBDiagCursor;
    case CursorShape::ResizeDiagonalDown:
        return Qt::SizeFDiagCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace tarvex_toolkit::controls
