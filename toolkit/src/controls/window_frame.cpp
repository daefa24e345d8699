/*
 * Closes each frame of a window from a child widget laid over its content. While the content
 * paints, counts of damage and replayed commands gather here; the overlay's own paint comes last,
 * logs them, sets them back to zero and trims the image cache. An event filter on the window keeps
 * the overlay as large as the window and on top, which that order depends on.
 */
#include "controls/window_frame.hpp"

#include "controls/screenshot.hpp"
#include "debug/frame_line.hpp"
#include "outline/outline.hpp"
#include "switches/switches.hpp"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>

#include <cmath>

namespace tarvex_toolkit::controls {

WindowFrame::WindowFrame(QWidget& window) : QWidget(&window), window_(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay fills no background, so the content beneath stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window.rect());
    window.installEventFilter(this);
    raise();
    // A child added to a window already on screen stays hidden until shown, and a hidden one would
    // get no paint events.
    show();
}

void WindowFrame::add_damage(std::size_t rects, std::size_t regions) {
    damage_rects_ += rects;
    damage_regions_ += regions;
}

void WindowFrame::add_replayed(std::size_t commands) { replayed_ += commands; }

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(window_.rect());
        break;
    case QEvent::ChildAdded:
        // Content added later stacks above: the frame must stay on top to paint last.
        if (static_cast<QChildEvent*>(event)->child() != this) raise();
        break;
    case QEvent::UpdateRequest:
        // Marked before the window paints, so this frame already repaints it whole.
        if (tarvex_renderer::switches::full_damage()) window_.update();
        break;
    default:
        break;
    }
    // The filter only watches: the window still handles every event itself.
    return false;
}

void WindowFrame::paintEvent(QPaintEvent* event) {
    // Returns before the counters are reset, so what has been counted so far goes into the next
    // frame on screen.
    if (taking_screenshot()) return;
    const QRegion& repainted = event->region();
    if (tarvex_renderer::switches::paint_damage()) {
        QPainter painter(this);
        tarvex_renderer::outline::paint_outline(painter, repainted);
    }
    const qreal ratio = devicePixelRatioF();
    // A window without the id property is logged as 0. Device sizes round up: 801 wide at a ratio
    // of 1.25 is 1001.25, logged as 1002.
    tarvex_renderer::debug::log_frame(
        {.window = window_.property(kWindowIdProperty).toULongLong(),
         .device_width = static_cast<int>(std::ceil(window_.width() * ratio)),
         .device_height = static_cast<int>(std::ceil(window_.height() * ratio)),
         .damage_rects = damage_rects_,
         .damage_regions = damage_regions_,
         .repainted_rects = static_cast<std::size_t>(repainted.rectCount()),
         .commands_replayed = replayed_});
    damage_rects_ = 0;
    damage_regions_ = 0;
    replayed_ = 0;
    // Comes after the images in this frame have painted and told the cache what they still use;
    // trimming earlier would miss those uses.
    vectors_.trim();
}

WindowFrame& window_frame(QWidget& widget) {
    if (WindowFrame* found = find_window_frame(widget)) return *found;
    // Not leaked: the window is its parent and deletes it.
    return *new WindowFrame(*widget.window());
}

WindowFrame* find_window_frame(const QWidget& widget) {
    // Looks at direct children only, so the frame of a dialog owned by this window is not taken
    // for the window's own.
    return widget.window()->findChild<WindowFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace tarvex_toolkit::controls
