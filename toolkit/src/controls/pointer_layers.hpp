#pragma once

#include "element/node.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tarvex_toolkit::controls {

/// Layers over each other. Qt gives a press or a wheel turn to the top widget under the
/// pointer only; what no widget of an upper layer takes is handed on to the layers below, so
/// a full-size but mostly empty upper layer (a toast's) does not block what lies underneath.
class StackWidget : public QWidget {
public:
    explicit StackWidget(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool forward_press(QMouseEvent& event);
    bool forward_to_target(QMouseEvent& event);
    bool forward_wheel(QWheelEvent& event);
    void send_inward(QWidget& target, QMouseEvent& copy);

    QPointer<QWidget> target_; ///< the lower widget that took the current press
    bool forwarding_ = false;
};

/// Takes every pointer event over its bounds (dialog cards over a backdrop).
class OpaqueWidget : public QWidget {
public:
    explicit OpaqueWidget(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

enum class MouseAreaEvent {
    Press,
    Release,
    DoubleClick,
    RightPress,
    RightRelease,
    MiddlePress,
    MiddleRelease,
    Enter,
    Exit,
    Move,
    Scroll
};

/// Reports what the pointer does over its content that the content did not take itself.
/// Events it has no handler for pass on to what lies behind.
class MouseAreaWidget : public QWidget {
public:
    using Report = std::function<void(MouseAreaEvent, element::Point, element::ScrollDelta)>;

    explicit MouseAreaWidget(QWidget* parent = nullptr);
    void set_props(const element::MouseAreaProps& props);
    void set_report(Report report) { report_ = std::move(report); }
    /// Forgets the props and the report: the element is gone, the widget soon follows.
    void detach() {
        props_ = nullptr;
        report_ = nullptr;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool handles(MouseAreaEvent event) const;
    void report(MouseAreaEvent event, element::Point at = {}, element::ScrollDelta delta = {});

    const element::MouseAreaProps* props_ = nullptr;
    Report report_;
};

} // namespace tarvex_toolkit::controls
