#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace tarvex_toolkit::runner {

/// `start` resized by dragging its `edges` by `moved`, kept within `min` and `max` (either
/// empty when there is no bound); the opposite edges stay where they were.
[[nodiscard]] QRect dragged_geometry(QRect start, Qt::Edges edges, QPoint moved, QSize min,
                                     QSize max);

/// Resizes `window` from `edges` as the pointer moves, until the button is released: what the
/// window system does when asked, for systems that refuse (no window manager). Deletes itself
/// at the release, or when the window goes.
class PointerResize : public QObject {
public:
    /// Starts following, the pointer now at `pointer` (global coordinates).
    static void follow(QWidget& window, Qt::Edges edges, QPoint pointer);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PointerResize(QWidget& window, Qt::Edges edges, QPoint pointer);

    QPointer<QWidget> window_;
    Qt::Edges edges_;
    QPoint pointer_;
    QRect start_;
};

} // namespace tarvex_toolkit::runner
