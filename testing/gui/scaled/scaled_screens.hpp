#pragma once

#include <QtGlobal>

#include <vector>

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

} // namespace tarvex_testing
