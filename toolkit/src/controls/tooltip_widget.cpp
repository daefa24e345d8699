/*
 * Floats a tip window beside some content while the pointer is over it, and lets another widget
 * rebuild its content after a resize. The tip is placed before it is shown, and again when its
 * props or its widget change while it is visible; it goes when the pointer leaves or the content
 * is hidden. On the resize side, a burst of resizes becomes one queued callback, run once control
 * is back in the event loop.
 */
#include "controls/tooltip_widget.hpp"

#include "controls/reparent.hpp"
#include "controls/surface.hpp"
#include "flex/flex_layout.hpp"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace tarvex_toolkit::controls {

TooltipWidget::TooltipWidget(QWidget* parent) : QWidget(parent), popup_(new Surface(this)) {
    new flex::FlexLayout(flex::FlexLayout::Direction::Stack, this);
    // Turns the child into a window of its own, which may reach past the content's edges, while
    // this widget still owns and deletes it.
    popup_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    popup_->setAttribute(Qt::WA_TransparentForMouseEvents);
    popup_->setAttribute(Qt::WA_ShowWithoutActivating);
    new flex::FlexLayout(flex::FlexLayout::Direction::Stack, popup_);
    setAttribute(Qt::WA_Hover);
}

TooltipWidget::~TooltipWidget() = default;

void TooltipWidget::set_props(const element::TooltipProps& props) {
    props_ = props;
    // `props.style` must be set: it is dereferenced unchecked.
    popup_->set_style(*props.style);
    // The cast relies on the constructor having given the popup a `FlexLayout`; another kind of
    // layout there would break this and `set_tip`.
    static_cast<flex::FlexLayout*>(popup_->layout())->set_options({.padding = props.padding});
    if (popup_->isVisible()) place_tip();
}

QWidget& TooltipWidget::tip_holder() { return *popup_; }

void TooltipWidget::set_tip(QWidget* tip) {
    if (tip->parentWidget() != popup_) reparent(*tip, *popup_);
    static_cast<flex::FlexLayout*>(popup_->layout())
        ->set_items({{tip, flex::ItemSize{element::shrink, element::shrink}}});
    if (popup_->isVisible()) place_tip();
}

bool TooltipWidget::tip_shown() const { return popup_->isVisible(); }

void TooltipWidget::place_tip() {
    popup_->adjustSize();
    const QSize tip = popup_->sizeHint();
    // Worked out in global coordinates, because the popup is a window and is moved in those.
    const QRect own(mapToGlobal(QPoint(0, 0)), size());
    const int gap = static_cast<int>(props_.gap);
    QPoint at;
    switch (props_.position) {
    case element::TooltipPosition::Top:
        at = {own.center().x() - tip.width() / 2, own.top() - gap - tip.height()};
        break;
    case element::TooltipPosition::Bottom:
        // `QRect::bottom()` is the last row inside, hence the 1. For content at y 100, 20 high,
        // with a gap of 5, the tip starts at 119 + 1 + 5 = 125; a 30-high tip above it starts at
        // 65.
        at = {own.center().x() - tip.width() / 2, own.bottom() + 1 + gap};
        break;
    case element::TooltipPosition::Left:
        at = {own.left() - gap - tip.width(), own.center().y() - tip.height() / 2};
        break;
    case element::TooltipPosition::Right:
        at = {own.right() + 1 + gap, own.center().y() - tip.height() / 2};
        break;
    case element::TooltipPosition::FollowCursor:
        at = QCursor::pos() + QPoint(gap, gap);
        break;
    }
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // A tip larger than the screen would put the upper bound below the lower one, which
        // `std::clamp` does not allow; the `max` prevents that and pins the tip to the left or top
        // edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - tip.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - tip.height())));
    }
    // `adjustSize` holds a window to two thirds of the screen, so the full hint is set here to
    // match the size the position was worked out from.
    popup_->resize(tip);
    popup_->move(at);
}

void TooltipWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    place_tip();
    popup_->show();
}

void TooltipWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    popup_->hide();
}

void TooltipWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding a widget does not hide child widgets that are windows, so the popup has to be hidden
    // by hand.
    popup_->hide();
}

ResponsiveWidget::ResponsiveWidget(QWidget* parent) : QWidget(parent) {
    new flex::FlexLayout(flex::FlexLayout::Direction::Stack, this);
}

void ResponsiveWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (queued_ || !on_resize_) return;
    // Rebuilding inside Qt's layout pass would change widgets that are being laid out.
    queued_ = true;
    // Queued on `this`, so Qt drops the call if the widget is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the callback, so a resize the callback itself causes queues another
            // round.
            queued_ = false;
            if (on_resize_) on_resize_();
        },
        Qt::QueuedConnection);
}

} // namespace tarvex_toolkit::controls
