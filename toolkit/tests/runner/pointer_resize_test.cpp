/*
 * Checks how dragging a window's edges turns pointer movement into a new window rectangle. The
 * first test calls dragged_geometry directly with a start rectangle, edges and an offset; the
 * second sends mouse events to a real window that PointerResize follows from the press to the
 * release.
 */
#include "runner/pointer_resize.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace tarvex_toolkit::runner {
namespace {

// Each edge and corner moves its own sides only, within the window's bounds.
TEST(PointerResize, DraggingAnEdgeMovesOnlyItsSidesWithinTheBounds) {
    const QRect start(100, 100, 400, 300);
    const QSize min(200, 150);
    struct Case {
        const char* name;
        Qt::Edges edges;
        // How far the pointer is from the press. The part along a side that is not dragged has no
        // effect, as the 30 in the top case.
        QPoint moved;
        QRect expected;
    };
    const Case cases[] = {
        {"top", Qt::TopEdge, {30, -20}, QRect(100, 80, 400, 320)},
        {"bottom", Qt::BottomEdge, {30, 20}, QRect(100, 100, 400, 320)},
        {"right", Qt::RightEdge, {-50, 9}, QRect(100, 100, 350, 300)},
        {"left", Qt::LeftEdge, {50, 9}, QRect(150, 100, 350, 300)},
        {"top-right", Qt::TopEdge | Qt::RightEdge, {10, 10}, QRect(100, 110, 410, 290)},
        {"top-left", Qt::TopEdge | Qt::LeftEdge, {-10, -10}, QRect(90, 90, 410, 310)},
        {"bottom-right", Qt::BottomEdge | Qt::RightEdge, {5, 6}, QRect(100, 100, 405, 306)},
        {"bottom-left", Qt::BottomEdge | Qt::LeftEdge, {5, 6}, QRect(105, 100, 395, 306)},
        // The minimum holds, and the opposite side stays put.
        {"left past the minimum", Qt::LeftEdge, {500, 0}, QRect(300, 100, 200, 300)},
        {"top past the minimum", Qt::TopEdge, {0, 500}, QRect(100, 250, 400, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default QSize is invalid and here stands for no maximum. Dragging the left edge by
        // 500 would leave a width of -100; it stops at 200, and as the right side stays at 500,
        // the left ends at 300.
        EXPECT_EQ(dragged_geometry(start, c.edges, c.moved, min, QSize()), c.expected);
    }
    // 400 + 500 is 900 wide, cut to the maximum of 450.
    EXPECT_EQ(dragged_geometry(start, Qt::RightEdge, {500, 0}, min, QSize(450, 400)),
              QRect(100, 100, 450, 300));
}

// Followed from the press until the release; later moves change nothing.
TEST(PointerResize, FollowsThePointerUntilTheRelease) {
    QWidget window;
    window.setMinimumSize(100, 80);
    window.setGeometry(50, 60, 300, 200);
    window.show();
    const QPoint pressed = window.mapToGlobal(QPoint(299, 199));
    PointerResize::follow(window, Qt::BottomEdge | Qt::RightEdge, pressed);
    const auto send = [&](QEvent::Type type, QPoint global) {
        QMouseEvent event(
            type, QPointF(window.mapFromGlobal(global)), QPointF(global), Qt::NoButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseMove, pressed + QPoint(40, 30));
    EXPECT_EQ(window.size(), QSize(340, 230));
    // Offsets count from the press, not from the last move: the height is 200 + 10, and the width
    // of 300 - 500 stops at the minimum of 100.
    send(QEvent::MouseMove, pressed + QPoint(-500, 10));
    EXPECT_EQ(window.size(), QSize(100, 210));
    send(QEvent::MouseButtonRelease, pressed + QPoint(-500, 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    send(QEvent::MouseMove, pressed + QPoint(90, 90));
    EXPECT_EQ(window.size(), QSize(100, 210));
}

} // namespace
} // namespace tarvex_toolkit::runner
