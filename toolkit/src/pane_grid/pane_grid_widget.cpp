/*
 * Shows the panes of a layout as child frames and turns pointer input into events, without
 * changing the layout itself. An application-wide event filter feeds mouse events to `press`,
 * `move` and `release`, which step `gesture_` from idle to resizing, or through pending to
 * dragging. Transferable grids hand a drag over to the system instead; its drag and drop events
 * come back through the same filter to `drag_event`, in whichever grid they reach. The owner is
 * expected to answer the emitted events with new settings and panes, which are then laid out
 * again.
 */
#include "pane_grid/pane_grid_widget.hpp"

#include "controls/button_widget.hpp"
#include "controls/check_box.hpp"
#include "controls/painting.hpp"
#include "controls/reparent.hpp"
#include "flex/flex_layout.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <atomic>
#include <cmath>

namespace tarvex_toolkit::pane_grid {

namespace {
// Rounds the edges and takes the size from their difference, so rectangles that share an edge
// still meet on the same pixel. An x of 10.4 with width 20.4 runs from 10 to 31 and is 21 wide;
// rounding the width by itself would give 20 and leave a gap.
QRect to_qrect(const element::Rectangle& rectangle) {
    const int left = static_cast<int>(std::lround(rectangle.x));
    const int top = static_cast<int>(std::lround(rectangle.y));
    return {left, top, static_cast<int>(std::lround(rectangle.x + rectangle.width)) - left,
            static_cast<int>(std::lround(rectangle.y + rectangle.height)) - top};
}

element::Point to_point(QPointF point) {
    return {static_cast<float>(point.x()), static_cast<float>(point.y())};
}

// Widgets that take their own presses, so a title bar press on them is no pick.
bool is_interactive(const QWidget& widget) {
    return qobject_cast<const controls::ButtonWidget*>(&widget) ||
           qobject_cast<const controls::CheckBox*>(&widget) ||
           qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractScrollArea*>(&widget);
}

// Tells grids in this process apart. The handle travels with a dragged pane, and `drag_event`
// compares it to decide between a move within the grid and one between grids.
std::uint64_t fresh_handle() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

// Where the pointer is on the screen; nothing where the desktop keeps it from clients
// outside their own windows.
std::optional<element::Point> cursor_on_screen() {
    // Matching the prefix also covers variants of the platform name such as "wayland-egl".
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return std::nullopt;
    return to_point(QCursor::pos());
}
} // namespace

/// Draws the drop region and the divider in use above the panes; never takes the pointer.
class PaneGridWidget::Overlay : public QWidget {
public:
    explicit Overlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void show_region(std::optional<QRectF> region, std::optional<QRectF> split,
                     const element::PaneGridStyle& style) {
        // Called on each pointer move of a drag, so it repaints only when something visible has
        // changed.
        if (region == region_ && split == split_ && style == style_) return;
        region_ = region;
        split_ = split;
        style_ = style;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (region_) {
            controls::paint_box(painter, *region_, style_.hovered_region,
                                style_.hovered_region_border);
        }
        if (split_) painter.fillRect(*split_, controls::to_qcolor(style_.split_color));
    }

private:
    std::optional<QRectF> region_;
    std::optional<QRectF> split_;
    element::PaneGridStyle style_;
};

/// One pane: its title bar on top, its body filling the rest.
class PaneGridWidget::Frame : public QWidget {
public:
    explicit Frame(QWidget* parent) : QWidget(parent) {
        new flex::FlexLayout(flex::FlexLayout::Direction::Column, this);
    }
    // `body` is required, `title` may be null. Widgets that are already children of this frame are
    // not reparented, so setting the same content again does not disturb them. The cast relies on
    // the constructor having installed a `FlexLayout`.
    void set_content(QWidget* body, QWidget* title) {
        std::vector<std::pair<QWidget*, flex::ItemSize>> items;
        if (title) {
            if (title->parentWidget() != this) controls::reparent(*title, *this);
            items.emplace_back(title, flex::ItemSize{element::fill, element::shrink});
        }
        if (body->parentWidget() != this) controls::reparent(*body, *this);
        items.emplace_back(body, flex::ItemSize{element::fill, element::fill});
        static_cast<flex::FlexLayout*>(layout())->set_items(std::move(items));
        title_ = title;
    }
    QWidget* title() const { return title_; }

private:
    QWidget* title_ = nullptr;
};

// The filter sits on the application, so it sees the events of every widget, including those in
// other windows; `eventFilter` has to sort out the ones that matter. Qt removes the filter when
// the grid is destroyed.
PaneGridWidget::PaneGridWidget(QWidget* parent)
    : QWidget(parent), handle_(fresh_handle()), overlay_(new Overlay(this)) {
    // Divider presses must be seen before the panes' content, which would otherwise take them.
    QApplication::instance()->installEventFilter(this);
}

void PaneGridWidget::set_settings(PaneGridSettings settings) {
    settings_ = std::move(settings);
    // A divider drag in progress ends at once when resizing is switched off. Other gestures carry
    // on across new settings, which may well arrive in the middle of one as a reply to its events.
    if (!settings_.resizable && std::holds_alternative<Resizing>(gesture_)) gesture_ = Idle{};
    setAcceptDrops(settings_.transferable);
    relayout();
}

// Frames are reused by position, not by pane, and `ids_[i]` names the pane shown in `frames_[i]`.
// Both lists must stay the same length, since the other methods index them together.
void PaneGridWidget::set_panes(std::vector<PaneWidgets> panes) {
    while (frames_.size() < panes.size()) {
        auto* frame = new Frame(this);
        frame->show();
        frames_.push_back(frame);
    }
    while (frames_.size() > panes.size()) {
        // The frame's content already belongs to someone else or is being dropped.
        frames_.back()->hide();
        // Deletion has to wait for the event loop, as the frame may still be the parent of a
        // widget that is wanted. Going from panes A and B to B alone drops the second frame, and
        // only the loop below moves B's widgets into the first.
        frames_.back()->deleteLater();
        frames_.pop_back();
    }
    ids_.clear();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        frames_[i]->set_content(panes[i].body, panes[i].title);
        ids_.push_back(panes[i].id);
    }
    // Frames created above are stacked on top of older siblings, so the overlay must be lifted
    // over them again.
    overlay_->raise();
    relayout();
}

element::Rectangle PaneGridWidget::bounds() const {
    return {0, 0, static_cast<float>(width()), static_cast<float>(height())};
}

void PaneGridWidget::relayout() {
    overlay_->setGeometry(rect());
    if (!settings_.layout) return;
    const auto rectangles =
        settings_.layout->pane_rectangles(bounds(), settings_.spacing, settings_.min_size);
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const auto placed = std::find_if(rectangles.begin(), rectangles.end(),
                                         [&](const auto& entry) { return entry.first == ids_[i]; });
        // A frame without a rectangle belongs to a pane that is not shown, for instance while
        // another is maximized. It is hidden but kept, and reappears once the layout gives it
        // room.
        if (placed == rectangles.end()) {
            frames_[i]->hide();
            continue;
        }
        frames_[i]->setGeometry(to_qrect(placed->second));
        frames_[i]->show();
    }
}

void PaneGridWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool PaneGridWidget::over_pick_area(const Frame& frame, QWidget& receiver) const {
    QWidget* title = frame.title();
    if (!title || (&receiver != title && !title->isAncestorOf(&receiver))) return false;
    // Climbs from the pressed widget towards the title, so a press on a label inside a button is
    // refused as well. The title widget itself is not tested.
    for (const QWidget* at = &receiver; at && at != title; at = at->parentWidget()) {
        if (is_interactive(*at)) return false;
    }
    return true;
}

// Returns true to keep the press from the content, which happens only for dividers. They are tried
// before the panes because the leeway lets them reach over pane edges. A press on a pane goes on
// to its content, even when it may become a drag.
bool PaneGridWidget::press(QWidget& receiver, QPointF at) {
    if (!settings_.layout) return false;
    if (settings_.resizable) {
        if (auto divider = settings_.layout->divider_at(to_point(at), bounds(), settings_.spacing,
                                                        settings_.min_size, settings_.leeway)) {
            gesture_ = Resizing{*divider};
            return true;
        }
    }
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        Frame& frame = *frames_[i];
        if (!frame.isVisible() || !frame.geometry().contains(at.toPoint())) continue;
        if (settings_.clickable) emit clicked(ids_[i]);
        if (settings_.draggable && over_pick_area(frame, receiver)) {
            // Not a pick yet: `move` decides that once the pointer has travelled far enough, so a
            // plain click on a title bar emits no drag event.
            gesture_ = Pending{ids_[i], at};
        }
        break;
    }
    return false;
}

// Hovering over the dragged pane itself counts as no target, while the outer edge bands still
// apply there. The layout must be set.
std::optional<Target> PaneGridWidget::drop_target(PaneId dragged, QPointF at) const {
    auto target =
        settings_.layout->target_at(to_point(at), bounds(), settings_.spacing, settings_.min_size);
    if (const auto* onto = target ? std::get_if<PaneTarget>(&*target) : nullptr;
        onto && onto->pane == dragged) {
        return std::nullopt;
    }
    return target;
}

bool PaneGridWidget::move(QPointF at, QPointF screen) {
    if (auto* resizing = std::get_if<Resizing>(&gesture_)) {
        const float ratio = Layout::ratio_at(resizing->divider, to_point(at), settings_.spacing,
                                             settings_.min_size);
        // Only reports the ratio; the divider moves on screen when the owner applies it and passes
        // the layout back. The divider stored at the press serves for the whole drag.
        emit resized({resizing->divider.split, ratio});
        return true;
    }
    if (auto* pending = std::get_if<Pending>(&gesture_)) {
        // With a start distance of 10, a movement of 6 across and 3 down is still a click, while 6
        // and 4 begin the drag.
        if ((at - pending->origin).manhattanLength() < QApplication::startDragDistance()) {
            return false;
        }
        const PaneId pane = pending->pane;
        gesture_ = Dragging{pane};
        if (settings_.transferable) {
            transfer(pane);
            // `transfer` has run the entire drag by the time it returns, so there is nothing left
            // to track here.
            return true;
        }
        emit dragged(Picked{pane});
    }
    // Read afresh because the gesture may have just changed above. A drag that starts with this
    // move therefore shows its region at once.
    auto* dragging = std::get_if<Dragging>(&gesture_);
    if (!dragging) return false;
    std::optional<QRectF> region;
    if (auto target = drop_target(dragging->pane, at)) {
        // The whole grid is marked for an outer edge; a pane target narrows this to that pane's
        // rectangle.
        region = QRectF(to_qrect(bounds()));
        if (const auto* onto = std::get_if<PaneTarget>(&*target)) {
            const auto rectangles =
                settings_.layout->pane_rectangles(bounds(), settings_.spacing, settings_.min_size);
            for (const auto& [id, rectangle] : rectangles) {
                if (id == onto->pane) region = QRectF(to_qrect(rectangle));
            }
        }
    }
    overlay_->show_region(region, std::nullopt, settings_.style);
    (void)screen;
    return true;
}

bool PaneGridWidget::release(QPointF at, QPointF screen) {
    // The gesture is reset before anything is emitted, so code reacting to the event already finds
    // the grid idle. A pending press also ends here, returning false so that the content receives
    // its release.
    const Gesture ended = std::exchange(gesture_, Idle{});
    overlay_->show_region(std::nullopt, std::nullopt, settings_.style);
    if (std::holds_alternative<Resizing>(ended)) return true;
    const auto* dragging = std::get_if<Dragging>(&ended);
    if (!dragging) return false;
    if (auto target =
            rect().contains(at.toPoint()) ? drop_target(dragging->pane, at) : std::nullopt) {
        emit dragged(Dropped{dragging->pane, *target});
    } else {
        emit dragged(Canceled{dragging->pane, to_point(screen)});
    }
    return true;
}

void PaneGridWidget::transfer(PaneId pane) {
    emit dragged(Picked{pane});
    // `exec` runs a nested event loop, in which the grid may be destroyed, for example by the
    // owner reacting to the drop. No member may be touched after it until this pointer has been
    // checked.
    QPointer<PaneGridWidget> alive(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(pane_mime_data({handle_, pane}).release());
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (ids_[i] != pane || !frames_[i]->isVisible()) continue;
        const QPixmap image = frames_[i]->grab();
        // Caps the preview at 240 wide without enlarging small ones: a 600 by 300 pane becomes 240
        // by 120.
        if (!image.isNull()) drag->setPixmap(image.scaledToWidth(std::min(image.width(), 240)));
        break;
    }
    // Runs the system's drag loop; drops on this grid or another are reported by the grid
    // that takes them.
    const Qt::DropAction done = drag->exec(Qt::MoveAction);
    if (!alive) return;
    gesture_ = Idle{};
    overlay_->show_region(std::nullopt, std::nullopt, settings_.style);
    // Reached with an ignored action when nobody accepted the drop, including when the pane was
    // let go on itself, because `drag_event` ignores that drop. In the other cases the grid that
    // took the pane has already emitted its event.
    if (done == Qt::IgnoreAction) emit dragged(Canceled{pane, cursor_on_screen()});
}

std::optional<QRectF> PaneGridWidget::landing_region(const PaneTransfer& transfer,
                                                     QPointF at) const {
    if (!settings_.layout || !rect().contains(at.toPoint())) return std::nullopt;
    // A pane from another grid lands on the nearest pane, even when let go in a gap, and the outer
    // bands play no part. A pane of this grid follows the same rules as a drag without transfer.
    if (transfer.grid != handle_) {
        auto hit = settings_.layout->nearest_pane_at(to_point(at), bounds(), settings_.spacing,
                                                     settings_.min_size);
        if (!hit) return std::nullopt;
        return QRectF(to_qrect(hit->rectangle));
    }
    auto target = drop_target(transfer.pane, at);
    if (!target) return std::nullopt;
    if (const auto* onto = std::get_if<PaneTarget>(&*target)) {
        for (const auto& [id, rectangle] :
             settings_.layout->pane_rectangles(bounds(), settings_.spacing, settings_.min_size)) {
            if (id == onto->pane) return QRectF(to_qrect(rectangle));
        }
    }
    return QRectF(to_qrect(bounds()));
}

bool PaneGridWidget::drag_event(QWidget& receiver, QEvent& event) {
    // Must come before the cast: a leave event is not a `QDropEvent` and carries no position or
    // data.
    if (event.type() == QEvent::DragLeave) {
        overlay_->show_region(std::nullopt, std::nullopt, settings_.style);
        return false;
    }
    auto& drop = static_cast<QDropEvent&>(event);
    const auto transfer = drop.mimeData() ? read_pane_transfer(*drop.mimeData()) : std::nullopt;
    if (!transfer || !settings_.transferable) return false;
    // Panes inside the grid may take drops of their own (text inputs): a pane beats them.
    const QPointF at = mapFromGlobal(receiver.mapToGlobal(drop.position()));
    const auto region = landing_region(*transfer, at);
    if (!region) {
        // Returning true after the refusal keeps a widget inside the grid from accepting the pane
        // in its place.
        drop.ignore();
        overlay_->show_region(std::nullopt, std::nullopt, settings_.style);
        return true;
    }
    // `transfer` waits for the resulting action, and anything other than ignore tells it that the
    // pane was taken.
    drop.setDropAction(Qt::MoveAction);
    drop.accept();
    if (event.type() != QEvent::Drop) {
        overlay_->show_region(region, std::nullopt, settings_.style);
        return true;
    }
    overlay_->show_region(std::nullopt, std::nullopt, settings_.style);
    if (transfer->grid != handle_) {
        emit received(Received{transfer->grid, transfer->pane, to_point(at)});
    } else if (auto target = drop_target(transfer->pane, at)) {
        emit dragged(Dropped{transfer->pane, *target});
    }
    return true;
}

bool PaneGridWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter runs for every event in the application, so the type is tested first. Drag events
    // count only for this grid and its descendants, which lets several grids each handle their
    // own.
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave ||
        type == QEvent::Drop) {
        if (!watched->isWidgetType()) return false;
        auto& receiver = static_cast<QWidget&>(*watched);
        if (&receiver != this && !isAncestorOf(&receiver)) return false;
        return drag_event(receiver, *event);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (!watched->isWidgetType()) return false;
    auto& receiver = static_cast<QWidget&>(*watched);
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    // A mouse event that a child ignores is delivered again to its parents and passes the filter
    // each time. Comparing type, timestamp and position handles it once; repeats return false and
    // carry on as usual.
    const Seen seen{static_cast<int>(type), mouse.timestamp(), mouse.globalPosition()};
    if (seen == last_seen_) return false;
    last_seen_ = seen;
    const QPointF at = mapFromGlobal(mouse.globalPosition());
    const bool ours = &receiver == this || isAncestorOf(&receiver);
    if (type == QEvent::MouseButtonPress) {
        // Only presses need to fall inside the grid, as they are what starts a gesture.
        if (!ours || mouse.button() != Qt::LeftButton || !isVisible()) return false;
        return press(receiver, at);
    }
    // Moves and the release of a gesture count wherever they land, even outside the window.
    if (std::holds_alternative<Idle>(gesture_)) return false;
    if (type == QEvent::MouseMove) return move(at, mouse.globalPosition());
    if (mouse.button() != Qt::LeftButton) return false;
    return release(at, mouse.globalPosition());
}

} // namespace tarvex_toolkit::pane_grid
