#pragma once

#include "element/element.hpp"
#include "reconcile/reconciler.hpp"
#include "support/qt_application.hpp"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <functional>
#include <utility>

namespace tarvex_bench {

/// Milliseconds since `since`.
[[nodiscard]] inline double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

/// One window on a host of its own: each frame is the update, the view, the reconcile and the
/// layout and paint that follow. `update(state, message)` applies a message (its task is
/// dropped); `view(state)` builds the window's element.
template <typename State, typename Message> class WindowFrames {
public:
    using Update = std::function<void(State&, Message)>;
    using View = std::function<tarvex_toolkit::element::Element<Message>(const State&)>;

    WindowFrames(State state, Update update, View view, int width, int height)
        : state_(std::move(state)), update_(std::move(update)), view_(std::move(view)),
          reconciler_(host_, [](tarvex_toolkit::element::AnyMessage) {}) {
        host_.resize(width, height);
        host_.show();
        draw();
    }

    /// `message` applied and the window drawn again: the frame's milliseconds.
    double frame(Message message) {
        const auto start = std::chrono::steady_clock::now();
        update_(state_, std::move(message));
        draw();
        return elapsed_ms(start);
    }

    /// The window drawn again with its state unchanged.
    double redraw() {
        const auto start = std::chrono::steady_clock::now();
        draw();
        return elapsed_ms(start);
    }

    State& state() { return state_; }
    QWidget& host() { return host_; }
    tarvex_toolkit::reconcile::Reconciler& reconciler() { return reconciler_; }

    void draw() {
        reconciler_.reconcile(view_(state_).shared_node());
        QCoreApplication::processEvents();
        // The application's event loop deletes the widgets a pass dropped once the pass is
        // over; outside any loop Qt keeps them, hidden, and their events queued for good, so
        // every later frame would walk them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    // Made before the host: a widget needs the application first.
    QApplication& application_ = qt_application();
    QWidget host_;
    State state_;
    Update update_;
    View view_;
    tarvex_toolkit::reconcile::Reconciler reconciler_;
};

} // namespace tarvex_bench
