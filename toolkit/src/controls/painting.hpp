#pragma once

#include "element/node.hpp"
#include "element/style.hpp"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGradient>
#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace tarvex_toolkit::controls {

QColor to_qcolor(const element::Color& color);
/// `stops` for a Qt gradient: offsets clamped to 0..1 (one that is not finite as 0); no stop
/// at all gives opaque black.
QGradientStops gradient_stops(const std::vector<element::GradientStop>& stops);
/// A brush filling `bounds` with `background`. A gradient runs through the centre along its
/// angle, over the larger of the box's two projections on that line.
QBrush brush_for(const element::Background& background, const QRectF& bounds);
/// Each corner's radius limited to half the box's width and height (not below 0).
element::Radius fitted_radius(const QRectF& bounds, const element::Radius& radius);
/// A rectangle with each corner rounded by its own radius, radii fitted; a square whose four
/// radii are half its side is the circle in it.
QPainterPath rounded_rect(const QRectF& bounds, const element::Radius& radius);
/// Background then border, the border drawn inside `bounds`: at most half the box wide,
/// stroked along a box inset by half its width with each radius less that half. A corner
/// whose radius that leaves nothing (some, but under half the width) is stroked square and
/// cut by the box's own rounded outline.
///
/// A large box of one colour whose edges fall on device pixels is painted in parts: its straight
/// runs as rectangles, its corners through the path. The pixels are those of `paint_box_path`.
void paint_box(QPainter& painter, const QRectF& bounds,
               const std::optional<element::Background>& background, const element::Border& border);
/// `paint_box` as one antialiased path, whatever the box's size and place.
void paint_box_path(QPainter& painter, const QRectF& bounds,
                    const std::optional<element::Background>& background,
                    const element::Border& border);
/// `base` with the family, face and pixel size an element asks for.
QFont font_for(QFont base, const std::optional<element::Font>& font, std::optional<float> size);
Qt::CursorShape to_qt_cursor(element::CursorShape shape);

} // namespace tarvex_toolkit::controls
