/*
 * Routes mouse and wheel events through overlapping layers, and turns those a region cares about
 * into reports. Qt offers an event to the top widget and then to its parents, so a stack sees what
 * its upper layer left, and sends copies to the layers below until one accepts. The widget that
 * was sent an accepted press is kept in target_ and gets the moves and releases that follow, until
 * no button is held. While copies are sent, forwarding_ marks those that climb back to the stack,
 * which ignores them. Ignoring an event is what lets it pass on.
 */
#include "controls/pointer_layers.hpp"

#include "controls/painting.hpp"
#include "flex/flex_layout.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tarvex_toolkit::controls {

namespace {
element::Point point_of(QPointF at) {
    return {static_cast<float>(at.x()), static_cast<float>(at.y())};
}

// The deepest widget of `layer` under `at` (in the layer's coordinates) that takes the
// pointer, or the layer itself.
QWidget* widget_at(QWidget& layer, QPoint at) {
    // childAt skips hidden and mouse-transparent children but does not test the widget it is
    // called on, so the layer's own state is checked here first.
    if (!layer.isVisible() || !layer.rect().contains(at)) return nullptr;
    if (layer.testAttribute(Qt::WA_TransparentForMouseEvents)) return nullptr;
    QWidget* child = layer.childAt(at);
    return child ? child : &layer;
}
} // namespace

StackWidget::StackWidget(QWidget* parent) : QWidget(parent) {
    // forward_press and forward_wheel cast layout() to FlexLayout without a check, so the widget
    // must keep the layout made here.
    new flex::FlexLayout(flex::FlexLayout::Direction::Stack, this);
}

bool StackWidget::forward_press(QMouseEvent& event) {
    const auto widgets = static_cast<flex::FlexLayout*>(layout())->widgets();
    const QPoint at = event.position().toPoint();
    // The top layer under the pointer already had the press and let it through; ask the
    // layers below it, top first.
    bool passed_top = false;
    // The last widget is the top layer, hence the backward walk. With layers A, B and C, C last,
    // and the pointer over A and C alone: C is skipped as already asked, B gives no target, and A
    // gets the copy.
    for (auto layer = widgets.rbegin(); layer != widgets.rend(); ++layer) {
        QWidget* target = widget_at(**layer, (*layer)->mapFrom(this, at));
        if (!target) continue;
        if (!passed_top) {
            passed_top = true;
            continue;
        }
        // The copy carries the position in the target's own coordinates. The type is kept, so a
        // double click arrives below as a double click.
        QMouseEvent copy(event.type(), target->mapFrom(this, event.position()),
                         event.globalPosition(), event.button(), event.buttons(),
                         event.modifiers());
        send_inward(*target, copy);
        // The copy also counts as accepted when a parent of the target, inside this stack, took
        // it. Later moves still start at the target and climb the same way.
        if (copy.isAccepted()) {
            target_ = target;
            return true;
        }
    }
    return false;
}

bool StackWidget::forward_to_target(QMouseEvent& event) {
    // A QPointer reads as null once its widget is destroyed, so a target deleted in mid-press ends
    // the forwarding.
    if (!target_) return false;
    QMouseEvent copy(event.type(), target_->mapFrom(this, event.position()), event.globalPosition(),
                     event.button(), event.buttons(), event.modifiers());
    send_inward(*target_, copy);
    // True even if the target ignored the copy: after its press was taken, the rest of the gesture
    // goes to it and not to the stack's parents.
    return true;
}

void StackWidget::send_inward(QWidget& target, QMouseEvent& copy) {
    // What the layer leaves climbs its parents as far as this stack and no further: the next
    // layer down is asked before anything outside, such as a terminal under the pane.
    const bool stopped = testAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_NoMousePropagation);
    // The attribute ends the climb at this stack, but the stack's own handler still gets the copy.
    // Without the flag that handler would start forwarding again from within itself.
    forwarding_ = true;
    QApplication::sendEvent(&target, &copy);
    forwarding_ = false;
    // The attribute may have been set before the call, so its earlier value is put back rather
    // than cleared.
    setAttribute(Qt::WA_NoMousePropagation, stopped);
}

void StackWidget::mousePressEvent(QMouseEvent* event) {
    // A copy coming back up is left ignored, so that forward_press sees it as untaken and asks the
    // next layer.
    if (forwarding_ || !forward_press(*event)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Qt sends the second press of a double click as this event in place of a press, and the release
// before it cleared target_, so the layers are searched again.
void StackWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void StackWidget::mouseMoveEvent(QMouseEvent* event) {
    if (forwarding_ || !forward_to_target(*event)) event->ignore();
}

void StackWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (forwarding_ || !forward_to_target(*event)) {
        event->ignore();
        return;
    }
    // buttons() holds what is still down after this release. With left and right both held,
    // releasing right leaves the left one set and the target stays.
    if (event->buttons() == Qt::NoButton) target_ = nullptr;
}

// A wheel turn has no release to wait for, so no target is kept and each turn searches the layers
// anew.
bool StackWidget::forward_wheel(QWheelEvent& event) {
    const auto widgets = static_cast<flex::FlexLayout*>(layout())->widgets();
    const QPoint at = event.position().toPoint();
    // As for a press: the top layer under the pointer had the wheel and left it.
    bool passed_top = false;
    for (auto layer = widgets.rbegin(); layer != widgets.rend(); ++layer) {
        QWidget* target = widget_at(**layer, (*layer)->mapFrom(this, at));
        if (!target) continue;
        if (!passed_top) {
            passed_top = true;
            continue;
        }
        // Qt hands a wheel sent from here to its receiver alone, never to the receiver's
        // parents: climb the layer as far as this stack, as Qt climbs for the window system.
        for (QWidget* up = target; up != nullptr && up != this; up = up->parentWidget()) {
            QWheelEvent copy(up->mapFrom(this, event.position()), event.globalPosition(),
                             event.pixelDelta(), event.angleDelta(), event.buttons(),
                             event.modifiers(), event.phase(), event.inverted(), event.source(),
                             event.pointingDevice());
            // The constructor takes no timestamp, so it is carried over by hand.
            copy.setTimestamp(event.timestamp());
            if (QApplication::sendEvent(up, &copy) && copy.isAccepted()) return true;
            // Leaves the climb but not the search: the next layer down is still asked.
            if (up->testAttribute(Qt::WA_NoMousePropagation)) break;
        }
    }
    return false;
}

void StackWidget::wheelEvent(QWheelEvent* event) {
    if (!forward_wheel(*event)) {
        event->ignore();
        return;
    }
    event->accept();
}

OpaqueWidget::OpaqueWidget(QWidget* parent) : QWidget(parent) {
    new flex::FlexLayout(flex::FlexLayout::Direction::Stack, this);
}

// Accepting keeps Qt from offering the event to the parent, so a stack around this widget never
// starts forwarding it.
void OpaqueWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void OpaqueWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void OpaqueWidget::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void OpaqueWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void OpaqueWidget::wheelEvent(QWheelEvent* event) { event->accept(); }

MouseAreaWidget::MouseAreaWidget(QWidget* parent) : QWidget(parent) {
    new flex::FlexLayout(flex::FlexLayout::Direction::Stack, this);
    setAttribute(Qt::WA_Hover);
}

void MouseAreaWidget::set_props(const element::MouseAreaProps& props) {
    // Keeps the address, not a copy: the props must stay alive until the next set_props or
    // detach().
    props_ = &props;
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(static_cast<bool>(props.on_move));
    if (props.cursor) {
        setCursor(to_qt_cursor(*props.cursor));
    } else {
        // A cursor set by earlier props would otherwise stay; unset, the parent's cursor shows.
        unsetCursor();
    }
}

bool MouseAreaWidget::handles(MouseAreaEvent event) const {
    // Before the first set_props and after detach() nothing is handled, so mouse and wheel events
    // pass on.
    if (!props_) return false;
    switch (event) {
    case MouseAreaEvent::Press:
        return props_->on_press.has_value();
    case MouseAreaEvent::Release:
        return props_->on_release.has_value();
    case MouseAreaEvent::DoubleClick:
        return props_->on_double_click.has_value();
    case MouseAreaEvent::RightPress:
        return props_->on_right_press.has_value();
    case MouseAreaEvent::RightRelease:
        return props_->on_right_release.has_value();
    case MouseAreaEvent::MiddlePress:
        return props_->on_middle_press.has_value();
    case MouseAreaEvent::MiddleRelease:
        return props_->on_middle_release.has_value();
    case MouseAreaEvent::Enter:
        return props_->on_enter.has_value();
    case MouseAreaEvent::Exit:
        return props_->on_exit.has_value();
    case MouseAreaEvent::Move:
        return static_cast<bool>(props_->on_move);
    case MouseAreaEvent::Scroll:
        return static_cast<bool>(props_->on_scroll);
    }
    return false;
}

void MouseAreaWidget::report(MouseAreaEvent event, element::Point at, element::ScrollDelta delta) {
    // Callers need not check first: a press taken just for the sake of its release or double click
    // ends here without a report.
    if (report_ && handles(event)) report_(event, at, delta);
}

void MouseAreaWidget::mousePressEvent(QMouseEvent* event) {
    MouseAreaEvent kind = MouseAreaEvent::Press;
    if (event->button() == Qt::RightButton) kind = MouseAreaEvent::RightPress;
    if (event->button() == Qt::MiddleButton) kind = MouseAreaEvent::MiddlePress;
    // A press is taken when this area answers it or its release.
    const MouseAreaEvent release = kind == MouseAreaEvent::Press ? MouseAreaEvent::Release
                                   : kind == MouseAreaEvent::RightPress
                                       ? MouseAreaEvent::RightRelease
                                       : MouseAreaEvent::MiddleRelease;
    // In a lower layer of a stack, target_ is set only by an accepted press. An area with
    // on_release alone must therefore take the press, or the release would not reach it.
    if (!handles(kind) && !handles(release) && !handles(MouseAreaEvent::DoubleClick)) {
        event->ignore();
        return;
    }
    report(kind, point_of(event->position()));
}

void MouseAreaWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is still a press.
    mousePressEvent(event);
    // With handlers for all of them, a left double click reports Press, Release, Press,
    // DoubleClick, Release.
    if (event->button() == Qt::LeftButton && handles(MouseAreaEvent::DoubleClick)) {
        event->accept();
        report(MouseAreaEvent::DoubleClick, point_of(event->position()));
    }
}

void MouseAreaWidget::mouseReleaseEvent(QMouseEvent* event) {
    MouseAreaEvent kind = MouseAreaEvent::Release;
    if (event->button() == Qt::RightButton) kind = MouseAreaEvent::RightRelease;
    if (event->button() == Qt::MiddleButton) kind = MouseAreaEvent::MiddleRelease;
    if (!handles(kind)) {
        event->ignore();
        return;
    }
    report(kind, point_of(event->position()));
}

void MouseAreaWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!handles(MouseAreaEvent::Move)) {
        event->ignore();
        return;
    }
    report(MouseAreaEvent::Move, point_of(event->position()));
}

void MouseAreaWidget::wheelEvent(QWheelEvent* event) {
    if (!handles(MouseAreaEvent::Scroll)) {
        event->ignore();
        return;
    }
    // A wheel notch is 120 units of angle, and counts as one line.
    constexpr float kUnitsPerLine = 120;
    element::ScrollDelta delta;
    // Devices with fine scrolling give pixels, which are preferred; a null pixel delta leaves just
    // the angle.
    if (!event->pixelDelta().isNull()) {
        delta = {element::ScrollDelta::Unit::Pixels, static_cast<float>(event->pixelDelta().x()),
                 static_cast<float>(event->pixelDelta().y())};
    } else {
        // An angle of 120 gives 1 line, and -60 gives -0.5.
        delta = {element::ScrollDelta::Unit::Lines, event->angleDelta().x() / kUnitsPerLine,
                 event->angleDelta().y() / kUnitsPerLine};
    }
    report(MouseAreaEvent::Scroll, point_of(event->position()), delta);
}

void MouseAreaWidget::enterEvent(QEnterEvent* event) {
    report(MouseAreaEvent::Enter);
    QWidget::enterEvent(event);
}

void MouseAreaWidget::leaveEvent(QEvent* event) {
    report(MouseAreaEvent::Exit);
    QWidget::leaveEvent(event);
}

} // namespace tarvex_toolkit::controls
