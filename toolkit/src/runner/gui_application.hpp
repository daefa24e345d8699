#pragma once

#include <QApplication>

class QKeyEvent;
class QMouseEvent;

namespace tarvex_toolkit::runner {

/// The application object. Qt hands a key to the focused widget and its parents only; this
/// also reports every key, after that delivery, with whether a widget used it, so
/// application-wide listeners see keys together with their "captured" flag.
class GuiApplication : public QApplication {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void key_delivered(QWidget& receiver, const QKeyEvent& event, bool captured) = 0;
        virtual void pointer_moved(QWidget& receiver, const QMouseEvent& event) = 0;
    };

    GuiApplication(int& argc, char** argv);

    /// The one observer, or null to stop reporting.
    void set_observer(Observer* observer) { observer_ = observer; }
    static GuiApplication* instance();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    Observer* observer_ = nullptr;
    int depth_ = 0;
};

} // namespace tarvex_toolkit::runner
