/*
 * Wraps Qt's event delivery so that one observer hears of key presses, key releases and mouse
 * moves on widgets, once the widgets have handled them.
 */
#include "runner/gui_application.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tarvex_toolkit::runner {

GuiApplication::GuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

GuiApplication* GuiApplication::instance() {
    // Null when the running application is of another class or none exists yet, so callers must
    // check.
    return dynamic_cast<GuiApplication*>(QCoreApplication::instance());
}

bool GuiApplication::notify(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    auto* widget = receiver->isWidgetType() ? static_cast<QWidget*>(receiver) : nullptr;
    // Only the outermost delivery is reported: widgets may send key events on to others.
    if (!observer_ || !widget || depth_ > 0 || (!key && type != QEvent::MouseMove)) {
        return QApplication::notify(receiver, event);
    }
    ++depth_;
    const bool result = QApplication::notify(receiver, event);
    --depth_;
    // The handlers that just ran may have cleared the observer, so it is tested again before use.
    if (!observer_) return result;
    if (key) {
        observer_->key_delivered(*widget, static_cast<const QKeyEvent&>(*event),
                                 event->isAccepted());
    } else {
        observer_->pointer_moved(*widget, static_cast<const QMouseEvent&>(*event));
    }
    return result;
}

} // namespace tarvex_toolkit::runner
