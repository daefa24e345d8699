#pragma once

class QPainter;
class QRegion;

namespace tarvex_renderer::outline {

/// Device pixels wide.
inline constexpr double kWidth = 2;

/// Outlines each rectangle of `repainted` (the painter's coordinates) in opaque red, just
/// inside its edges: a painter clipped to what it repaints still shows every side.
void paint_outline(QPainter& painter, const QRegion& repainted);

} // namespace tarvex_renderer::outline
