#pragma once

// For GUI tests only: needs Qt Widgets and Qt Test's headers.

#include <QApplication>
#include <QPointF>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cassert>

namespace tarvex_testing {

/// Turns the mouse wheel by `notches` with the pointer at `at` in `widget` (positive: away
/// from the user) as the window system does: the event reaches `widget`'s window, which picks
/// the widget under the pointer, and what that widget leaves climbs to its parents. A wheel
/// event sent to a widget directly stays with that widget alone.
inline void turn_wheel(QWidget& widget, QPoint at, int notches) {
    constexpr int kNotch = 120; // Qt's angle delta of one wheel notch
    QWidget* top = widget.window();
    QWindow* window = top->windowHandle();
    assert(window != nullptr && "the widget's window is not shown");
    const QPointF local = widget.mapTo(top, QPointF(at));
    QWheelEvent event(local, widget.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, notches * kNotch),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As Qt Test does for its keys: marked as the window system's, delivered without the
    // unmarking that sendEvent does.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
}

} // namespace tarvex_testing
