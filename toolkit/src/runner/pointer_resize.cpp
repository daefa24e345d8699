/*
 * Resizes a window by hand: an event filter on the whole application watches the pointer and sets
 * the geometry from the distance moved since the drag began, until a button is released.
 */
#include "runner/pointer_resize.hpp"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

namespace tarvex_toolkit::runner {

QRect dragged_geometry(QRect start, Qt::Edges edges, QPoint moved, QSize min, QSize max) {
    const int min_width = std::max(min.width(), 1);
    const int min_height = std::max(min.height(), 1);
    const int max_width = max.width() > 0 ? max.width() : QWIDGETSIZE_MAX;
    const int max_height = max.height() > 0 ? max.height() : QWIDGETSIZE_MAX;
    const auto bounded = [](int length, int low, int high) {
        // A maximum below the minimum is raised to it, since std::clamp needs ordered bounds; the
        // minimum wins.
        return std::clamp(length, low, std::max(low, high));
    };
    QRect rect = start;
    if (edges & Qt::LeftEdge) {
        // right() is left + width - 1. From left 100 and width 200, a move of 250 with minimum 50
        // asks for -50, gets 50, and sets left to 299 + 1 - 50 = 250, so the right edge stays at
        // 299.
        rect.setLeft(start.right() + 1 - bounded(start.width() - moved.x(), min_width, max_width));
    } else if (edges & Qt::RightEdge) {
        rect.setWidth(bounded(start.width() + moved.x(), min_width, max_width));
    }
    if (edges & Qt::TopEdge) {
        rect.setTop(start.bottom() + 1 -
                    bounded(start.height() - moved.y(), min_height, max_height));
    } else if (edges & Qt::BottomEdge) {
        rect.setHeight(bounded(start.height() + moved.y(), min_height, max_height));
    }
    return rect;
}

PointerResize::PointerResize(QWidget& window, Qt::Edges edges, QPoint pointer)
    : QObject(&window), window_(&window), edges_(edges), pointer_(pointer),
      start_(window.geometry()) {}

void PointerResize::follow(QWidget& window, Qt::Edges edges, QPoint pointer) {
    auto* follower = new PointerResize(window, edges, pointer);
    qApp->installEventFilter(follower);
}

bool PointerResize::eventFilter(QObject*, QEvent* event) {
    if (window_.isNull()) return false;
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        window_->setGeometry(dragged_geometry(start_, edges_,
                                              move->globalPosition().toPoint() - pointer_,
                                              window_->minimumSize(), window_->maximumSize()));
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        qApp->removeEventFilter(this);
        // The object is still inside its own event filter, so deletion waits for the event loop.
        deleteLater();
        return true;
    }
    return false;
}

} // namespace tarvex_toolkit::runner
