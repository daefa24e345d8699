#pragma once

#include "element/element.hpp"
#include "reconcile/reconciler.hpp"
#include "testing/wheel_turn.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <any>
#include <vector>

namespace tarvex_toolkit::testing {

/// A shown window whose reconciler records what its widgets send, with helpers that act
/// like a user's pointer.
template <typename M> class ReconciledHost {
public:
    explicit ReconciledHost(QSize size = {400, 300})
        : reconciler_(host_,
                      [this](element::AnyMessage m) { sent_.push_back(std::any_cast<M>(m)); }) {
        host_.resize(size);
        host_.show();
    }

    void show(const element::Element<M>& view) {
        reconciler_.reconcile(view.shared_node());
        settle();
    }
    /// Runs queued layout requests, deferred deletions and queued rebuilds.
    static void settle() {
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    /// Sends a pointer event to the widget Qt would pick at `at` (window coordinates).
    void pointer(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* target = host_.childAt(at);
        if (!target) target = &host_;
        const QPointF local = target->mapFrom(&host_, QPointF(at));
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent event(type, local, host_.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        pointer(QEvent::MouseButtonPress, at, button);
        pointer(QEvent::MouseButtonRelease, at, button);
    }
    /// Turns the wheel by `notches` at `at` (window coordinates), as the window system does.
    void wheel(QPoint at, int notches) {
        tarvex_testing::turn_wheel(host_, at, notches);
        settle();
    }
    QPoint centre_of(const QWidget& widget) const {
        return widget.mapTo(&host_, widget.rect().center());
    }
    /// The messages sent since the last call.
    std::vector<M> take() { return std::exchange(sent_, {}); }

    QWidget& host() { return host_; }
    reconcile::Reconciler& reconciler() { return reconciler_; }

private:
    QWidget host_;
    reconcile::Reconciler reconciler_;
    std::vector<M> sent_;
};

} // namespace tarvex_toolkit::testing
