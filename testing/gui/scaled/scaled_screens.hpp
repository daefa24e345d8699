#pragma once

#include <QImage>
#include <QPoint>
#include <QtGlobal>

#include <optional>

class QScreen;
class QWidget;

namespace tarvex_testing {

/// The device pixel ratios the scaled screens of a scaled GUI test binary have.
inline constexpr qreal kScreenRatios[] = {1, 1.25, 1.5, 2};

/// The screen of a scaled GUI test binary whose device pixel ratio is `ratio`; null when
/// there is none.
[[nodiscard]] QScreen* screen_with_ratio(qreal ratio);

/// Shows `window` on the screen whose pixel ratio is `ratio`, its events handled, so that it
/// and its children paint at that ratio. False when there is no such screen.
[[nodiscard]] bool show_at_ratio(QWidget& window, qreal ratio);

/// What the backing store of the shown `window` holds once the repaints asked for are done:
/// only the dirty regions painted again, each over the background, the rest kept. Null when
/// it is no image.
[[nodiscard]] QImage backing_store_picture(QWidget& window);

/// The first pixel, row by row, where `a` and `b` differ.
[[nodiscard]] std::optional<QPoint> first_difference(const QImage& a, const QImage& b);

} // namespace tarvex_testing
