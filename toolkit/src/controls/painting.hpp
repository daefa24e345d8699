#pragma once

#include "element/node.hpp"
#include "element/style.hpp"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace tarvex_toolkit::controls {

QColor to_qcolor(const element::Color& color);
/// A brush filling `bounds` with `background`; gradients are laid across those bounds.
QBrush brush_for(const element::Background& background, const QRectF& bounds);
/// A rectangle with each corner rounded by its own radius, radii capped to fit.
QPainterPath rounded_rect(const QRectF& bounds, const element::Radius& radius);
/// Background then border, the border drawn inside `bounds`.
void paint_box(QPainter& painter, const QRectF& bounds,
               const std::optional<element::Background>& background, const element::Border& border);
/// `base` with the family, face and pixel size an element asks for.
QFont font_for(QFont base, const std::optional<element::Font>& font, std::optional<float> size);
Qt::CursorShape to_qt_cursor(element::CursorShape shape);

} // namespace tarvex_toolkit::controls
