/*
 * Draws the soft shadow of a box into an image and keeps a widget showing it beneath that box. The
 * image covers the rectangle from shadow_area, and each pixel's alpha comes from fall_off.
 * ShadowWidget stores the result in image_: box events reach follow() through an event filter,
 * which drops the image when the size changes, and set_look drops it when the look does. The next
 * paint builds it again, so image_ may be null between paints.
 */
#include "controls/shadow.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvex_toolkit::controls {

namespace {

/// A colour channel as a byte: rounded, clamped, not a number as 0.
std::uint32_t channel_byte(double channel) {
    // Infinities give 0 as well. The test comes before the cast because converting a NaN to an
    // integer is undefined.
    if (!std::isfinite(channel)) return 0;
    return static_cast<std::uint32_t>(std::clamp(channel * 255 + 0.5, 0.0, 255.0));
}

/// `channel` times `alpha`, as the renderer's premultiplication rounds it.
std::uint32_t premultiplied(std::uint32_t channel, std::uint32_t alpha) {
    if (alpha == 255) return channel;
    // Divides by 255 with rounding, using shifts only: channel 200 at alpha 128 gives t = 25728,
    // then (25728 + 100) >> 8 = 100.
    const std::uint32_t t = channel * alpha + 128;
    return (t + (t >> 8)) >> 8;
}

/// The box a shadow falls from, in device pixels of its image, and what shapes its edge.
struct ShadowShape {
    double left, top, half_width, half_height;
    /// Top-left, top-right, bottom-right, bottom-left.
    std::array<double, 4> radii;
    double blur;
};

/// How much of the shadow's alpha shows at `x`, `y`: a smooth step from half at the rounded
/// edge of the box to nothing a blur outside it.
double fall_off(const ShadowShape& shape, double x, double y) {
    const double tx = x - shape.left - shape.half_width;
    const double ty = y - shape.top - shape.half_height;
    const double r = tx > 0 ? (ty > 0 ? shape.radii[2] : shape.radii[1])
                            : (ty > 0 ? shape.radii[3] : shape.radii[0]);
    // Folding the box about its centre lets one quadrant serve all four. qx and qy are measured
    // from the centre of the corner's arc and are 0 short of it, so straight edges and round
    // corners share one distance formula.
    const double qx = std::max(std::abs(tx) - shape.half_width + r, 0.0);
    const double qy = std::max(std::abs(ty) - shape.half_height + r, 0.0);
    // Everything inside the box has distance 0, so the alpha is level there and falls only
    // outside.
    const double distance = std::max(std::sqrt(qx * qx + qy * qy) - r, 0.0);
    const double u = std::clamp((distance + shape.blur) / (2 * shape.blur), 0.0, 1.0);
    // With blur 10, distance 0 gives u = 0.5 and f = 0.5, distance 5 gives u = 0.75 and f of about
    // 0.16, and distance 10 gives 0. With blur 0, the edge and the inside divide 0 by 0, which is
    // the NaN caught below, while outside u clamps to 1 and f is 0.
    const double f = 1 - u * u * (3 - 2 * u);
    // A hard edge (no blur) at the edge itself: inside.
    return std::isnan(f) ? 1 : std::clamp(f, 0.0, 1.0);
}

} // namespace

bool shows(const element::Shadow& shadow) {
    return shadow.color.a > 0 && (shadow.blur > 0 || shadow.offset != element::Vector{});
}

QRect shadow_area(QSizeF size, const element::Shadow& shadow) {
    const double blur = std::max(0.0f, shadow.blur);
    const auto left = static_cast<int>(std::floor(shadow.offset.x - blur));
    const auto top = static_cast<int>(std::floor(shadow.offset.y - blur));
    const auto right = static_cast<int>(std::ceil(size.width() + shadow.offset.x + blur));
    const auto bottom = static_cast<int>(std::ceil(size.height() + shadow.offset.y + blur));
    // QRect's corner points are inclusive, hence the 1 taken off. A 100 by 40 box with offset (0,
    // 4) and blur 10 gives left -10, top -6, right 110 and bottom 54: 120 by 60 pixels.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage shadow_image(QSizeF size, const element::Radius& radius, const element::Shadow& shadow,
                    qreal ratio) {
    const QRect area = shadow_area(size, shadow);
    // Written as a negation so that a NaN ratio is refused too.
    if (!shows(shadow) || area.isEmpty() || !(ratio > 0) || size.isEmpty()) return {};
    const element::Radius fitted = fitted_radius(QRectF(QPointF(), size), radius);
    // The image starts at the area's corner, so the shadow's box sits at the offset less that
    // corner, scaled to device pixels.
    const ShadowShape shape{.left = (-area.left() + shadow.offset.x) * ratio,
                            .top = (-area.top() + shadow.offset.y) * ratio,
                            .half_width = size.width() * ratio / 2,
                            .half_height = size.height() * ratio / 2,
                            .radii = {fitted.top_left * ratio, fitted.top_right * ratio,
                                      fitted.bottom_right * ratio, fitted.bottom_left * ratio},
                            .blur = std::max(0.0f, shadow.blur) * ratio};
    QImage image(static_cast<int>(std::ceil(area.width() * ratio)),
                 static_cast<int>(std::ceil(area.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    const element::Color& color = shadow.color;
    const std::uint32_t red = channel_byte(color.r);
    const std::uint32_t green = channel_byte(color.g);
    const std::uint32_t blue = channel_byte(color.b);
    // Between the corners a row's fall-off depends on x alone: each half of the box works out
    // one such row and copies it to the others, so a tall panel costs its corners' rows.
    std::array<int, 2> band_row{-1, -1};
    const auto bytes = static_cast<std::size_t>(image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double ty = y - shape.top - shape.half_height;
        const bool lower = ty > 0;
        const double corner = lower ? std::max(shape.radii[2], shape.radii[3])
                                    : std::max(shape.radii[0], shape.radii[1]);
        // In the band qy is 0 for both corners of this half, as `corner` is the larger radius. A
        // box 40 high at top 10 with radius 8 has its centre at 30 and its band from row 18 to 42:
        // rows 18 and 31 are worked out, the rest copied. The halves stay apart because their
        // radii may differ, and `lower` must use the same test as fall_off.
        const bool band = std::abs(ty) - shape.half_height + corner <= 0;
        int& first = band_row[lower ? 1 : 0];
        if (band && first >= 0) {
            std::memcpy(line, image.constScanLine(first), bytes);
            continue;
        }
        if (band) first = y;
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t alpha = channel_byte(color.a * fall_off(shape, x, y));
            line[x] = qRgba(static_cast<int>(premultiplied(red, alpha)),
                            static_cast<int>(premultiplied(green, alpha)),
                            static_cast<int>(premultiplied(blue, alpha)), static_cast<int>(alpha));
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

ShadowWidget::ShadowWidget(QWidget& box) : QWidget(box.parentWidget()), box_(&box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    box.installEventFilter(this);
    follow();
}

void ShadowWidget::set_look(const element::Shadow& shadow, const element::Radius& radius) {
    if (shadow == shadow_ && radius == radius_) return;
    shadow_ = shadow;
    radius_ = radius;
    image_ = {};
    // Runs after the new look is stored, since the look decides both the area and whether the
    // shadow shows. The repaint is still needed when only the colour changed and the geometry
    // stays put.
    follow();
    request_repaint(*this);
}

void ShadowWidget::follow() {
    if (!box_) return;
    QWidget* parent = box_->parentWidget();
    // The two must be siblings for stackUnder to work. setParent also hides the widget, which the
    // show() at the end undoes.
    if (parent != parentWidget()) {
        setParent(parent);
        image_ = {};
    }
    if (parent == nullptr || !box_->isVisibleTo(parent) || !shows(shadow_)) {
        hide();
        return;
    }
    const QRect area = shadow_area(box_->size(), shadow_).translated(box_->pos());
    // Compared before setGeometry, which would make the sizes equal. A mere move keeps the image.
    if (area.size() != size()) image_ = {};
    setGeometry(area);
    stackUnder(box_);
    show();
}

bool ShadowWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        // Restacking or moving the shadow sends events to the shadow, not to the box, so this does
        // not call itself again. Returning false lets the box handle its own events as usual.
        follow();
        break;
    default:
        break;
    }
    return false;
}

void ShadowWidget::paintEvent(QPaintEvent*) {
    if (!box_) return;
    const qreal ratio = devicePixelRatioF();
    // The ratio can change without a resize, as when the window moves to another screen, so it is
    // checked at each paint.
    if (image_.isNull() || image_.devicePixelRatio() != ratio) {
        image_ = shadow_image(box_->size(), radius_, shadow_, ratio);
    }
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image_);
}

} // namespace tarvex_toolkit::controls
