#include "canvas/canvas_widget.hpp"

#include "canvas/draw_list.hpp"
#include "canvas/painter_frame.hpp"
#include "canvas/stamp_cache.hpp"
#include "canvas/text_cache.hpp"
#include "controls/screenshot.hpp"
#include "controls/window_frame.hpp"
#include "damage/coalesce.hpp"
#include "damage/rounding.hpp"
#include "keyboard/qt_keys.hpp"
#include "switches/switches.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <cstddef>
#include <vector>

namespace tarvex_toolkit::canvas {

namespace {

/// About one display refresh at 60 Hz.
constexpr std::chrono::milliseconds kFrameInterval{16};
/// A shaped text cache past this many entries is trimmed after any paint, not only after
/// one of the whole canvas.
constexpr std::size_t kTextsBeforeTrim = 8192;

namespace damage = tarvex_renderer::damage;

/// Replays the commands of `drawn` that reach `region` (all of them when it covers `canvas`);
/// how many it replayed.
std::size_t replay(const detail::DrawList& drawn, PainterFrame& frame, const QRegion& region,
                   const QRect& canvas, const detail::Measure& measure) {
    if (QRegion(canvas).subtracted(region).isEmpty()) {
        // Nothing to cull; only a clipped command needs its reach, to be drawn as a partial
        // paint draws it: through its clip only where it crosses it.
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const bool crosses =
                drawn.record(i).clip != detail::DrawList::kNoClip &&
                !drawn.reach(i, measure).value_or(detail::Reach{{}, false}).within_clip;
            frame.replay(drawn, i, crosses);
        }
        return drawn.size();
    }
    const QRect area = region.boundingRect();
    const bool one_rect = region.rectCount() == 1;
    const auto meets = [&](element::Rectangle rect) {
        const QRect cover = damage::device_cover({rect.x, rect.y, rect.width, rect.height}, 1);
        return cover.intersects(area) && (one_rect || region.intersects(cover));
    };
    std::size_t replayed = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // From the coarsest test down: the command's clip, then its own reach.
        const detail::DrawList::ClipNode* clip = drawn.clip(drawn.record(i).clip);
        if (clip != nullptr && !meets(clip->bounds)) continue;
        const std::optional<detail::Reach>& reach = drawn.reach(i, measure);
        if (!reach || !meets(reach->ink)) continue;
        frame.replay(drawn, i, !reach->within_clip);
        ++replayed;
    }
    return replayed;
}

MouseButton button_of(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Other;
    }
}

Qt::CursorShape to_qt(Cursor cursor) {
    switch (cursor) {
    case Cursor::Default:
        return Qt::ArrowCursor;
    case Cursor::Pointer:
        return Qt::PointingHandCursor;
    case Cursor::Crosshair:
        return Qt::CrossCursor;
    case Cursor::Grab:
        return Qt::OpenHandCursor;
    case Cursor::Grabbing:
        return Qt::ClosedHandCursor;
    case Cursor::Move:
        return Qt::SizeAllCursor;
    case Cursor::Text:
        return Qt::IBeamCursor;
    case Cursor::NotAllowed:
        return Qt::ForbiddenCursor;
    case Cursor::ResizeHorizontal:
        return Qt::SizeHorCursor;
    case Cursor::ResizeVertical:
        return Qt::SizeVerCursor;
    case Cursor::ResizeDiagonalUp:
        return Qt::SizeBDiagCursor;
    case Cursor::ResizeDiagonalDown:
        return Qt::SizeFDiagCursor;
    }
    return Qt::ArrowCursor;
}

element::Point point_of(QPointF at) {
    return {static_cast<float>(at.x()), static_cast<float>(at.y())};
}

} // namespace

CanvasWidget::CanvasWidget(QWidget* parent)
    : QWidget(parent), frame_timer_(new QTimer(this)),
      texts_(std::make_unique<detail::TextCache>()),
      stamps_(std::make_unique<detail::StampCache>()), drawn_(std::make_unique<detail::DrawList>()),
      last_damage_(std::make_unique<QRegion>()), refresh_timer_(new QTimer(this)) {
    frame_timer_->setSingleShot(true);
    frame_timer_->setTimerType(Qt::PreciseTimer);
    frame_timer_->setInterval(kFrameInterval);
    connect(frame_timer_, &QTimer::timeout, this, &CanvasWidget::tick);
    refresh_timer_->setSingleShot(true);
    refresh_timer_->setInterval(0);
    // A hidden canvas records when it shows again: it is then painted whole anyway.
    connect(refresh_timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh();
    });
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A canvas holds the focus only when made to take it on a press, yet answers keys
    // (Escape, modifiers) of its window wherever the focus is.
    QCoreApplication::instance()->installEventFilter(this);
}

CanvasWidget::~CanvasWidget() = default;

void CanvasWidget::set_program(std::shared_ptr<const detail::ErasedProgram> program) {
    if (program == program_) return;
    const bool same_state =
        program_ && program && program_->state_type == program->state_type && state_.has_value();
    program_ = std::move(program);
    if (!same_state && program_ && program_->initial_state) state_ = program_->initial_state();
    if (program_ && program_->wants_frame && program_->wants_frame(state_) &&
        !frame_timer_->isActive()) {
        frame_timer_->start();
    }
    // Another kind of program shares nothing with what the last one drew.
    invalidate(same_state ? Repaint::Changed : Repaint::Whole);
}

element::Rectangle CanvasWidget::bounds() const {
    return {0, 0, static_cast<float>(width()), static_cast<float>(height())};
}

const QRegion& CanvasWidget::last_damage() const { return *last_damage_; }

detail::Measure CanvasWidget::measure() const {
    return {.texts = *texts_,
            .dpi = static_cast<double>(logicalDpiY()),
            .base_font = font(),
            .ratio = devicePixelRatioF()};
}

void CanvasWidget::invalidate(Repaint repaint) {
    stale_ = true;
    whole_ = whole_ || repaint == Repaint::Whole;
    if (!refresh_timer_->isActive()) refresh_timer_->start();
}

void CanvasWidget::refresh() { take_frame(QRegion()); }

void CanvasWidget::take_frame(const QRegion& painting) {
    refresh_timer_->stop();
    stale_ = false;
    RecordingFrame frame({static_cast<float>(width()), static_cast<float>(height())});
    if (program_ && program_->draw) program_->draw(state_, frame, bounds(), cursor_);
    auto drawn = std::make_unique<detail::DrawList>(frame.take_list());
    const qreal ratio = devicePixelRatioF();
    const bool whole = whole_ || ratio != drawn_ratio_ || tarvex_renderer::switches::full_damage();
    QRegion repaint = rect();
    if (!whole) {
        const detail::Damage changed = damage_between(*drawn_, *drawn, measure());
        if (!changed.whole) {
            const std::vector<damage::DamageRect> regions = damage::coalesce_damage(
                changed.rects, {0, 0, static_cast<float>(width()), static_cast<float>(height())});
            repaint = damage::update_region(regions, static_cast<float>(ratio)) & rect();
            if (controls::WindowFrame* window = controls::find_window_frame(*this)) {
                window->add_damage(changed.rects.size(), regions.size());
            }
        }
    }
    drawn_ = std::move(drawn);
    drawn_cursor_ = cursor_;
    drawn_ratio_ = ratio;
    whole_ = false;
    *last_damage_ = repaint;
    const QRegion left = repaint - painting;
    if (!left.isEmpty()) update(left);
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    const bool screenshot = controls::taking_screenshot();
    // A screenshot leaves what the canvas compares against as it was.
    if (stale_ && !screenshot) take_frame(event->region());
    std::unique_ptr<detail::DrawList> fresh;
    if (stale_ && screenshot) {
        RecordingFrame recording({static_cast<float>(width()), static_cast<float>(height())});
        if (program_ && program_->draw) program_->draw(state_, recording, bounds(), cursor_);
        fresh = std::make_unique<detail::DrawList>(recording.take_list());
    }
    const detail::DrawList& drawn = fresh ? *fresh : *drawn_;
    if (drawn.size() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(rect());
    PainterFrame frame(painter, {static_cast<float>(width()), static_cast<float>(height())},
                       *texts_, *stamps_);
    const std::size_t replayed = replay(drawn, frame, event->region(), rect(), measure());
    if (screenshot) return;
    if (controls::WindowFrame* window = controls::find_window_frame(*this)) {
        window->add_replayed(replayed);
    }
    // A paint of the whole frame looked up every text it draws: what the trim drops, the
    // frame no longer draws.
    if (replayed == drawn.size() || texts_->size() > kTextsBeforeTrim) texts_->trim();
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidate(Repaint::Whole);
}

void CanvasWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange) texts_ = std::make_unique<detail::TextCache>();
    if (type == QEvent::FontChange || type == QEvent::PaletteChange ||
        type == QEvent::StyleChange) {
        invalidate(Repaint::Whole);
    }
}

void CanvasWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    controls::window_frame(*this);
    invalidate(Repaint::Whole);
}

bool CanvasWidget::deliver(const Event& event) {
    if (!program_ || !program_->update) {
        if (cursor_ != drawn_cursor_) invalidate();
        return false;
    }
    detail::ErasedAction action = program_->update(state_, event, bounds(), cursor_);
    // The program draws where the pointer is: a move is a new frame, drawn or not.
    if (action.redraw || cursor_ != drawn_cursor_) invalidate();
    // A request stands until its tick: answers to other events in between do not cancel it.
    if (action.next_frame && !frame_timer_->isActive()) frame_timer_->start();
    if (program_->cursor) setCursor(to_qt(program_->cursor(state_, bounds(), cursor_)));
    if (action.message && report_) report_(std::move(*action.message));
    return action.capture;
}

void CanvasWidget::tick() {
    deliver(FrameTick{std::chrono::steady_clock::now()});
    invalidate();
}

bool CanvasWidget::frame_requested() const { return frame_timer_->isActive(); }

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    // Also for presses sent straight to the canvas, which Qt's own click focus misses.
    if ((focusPolicy() & Qt::ClickFocus) != 0) setFocus(Qt::MouseFocusReason);
    cursor_ = point_of(event->position());
    if (!deliver(ButtonPressed{button_of(event->button())})) event->ignore();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    cursor_ = point_of(event->position());
    if (!deliver(ButtonReleased{button_of(event->button())})) event->ignore();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    cursor_ = point_of(event->position());
    if (!deliver(CursorMoved{*cursor_})) event->ignore();
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    cursor_ = point_of(event->position());
    constexpr float kUnitsPerLine = 120;
    WheelScrolled scrolled;
    if (!event->pixelDelta().isNull()) {
        scrolled = {true, static_cast<float>(event->pixelDelta().x()),
                    static_cast<float>(event->pixelDelta().y())};
    } else {
        scrolled = {false, event->angleDelta().x() / kUnitsPerLine,
                    event->angleDelta().y() / kUnitsPerLine};
    }
    if (!deliver(scrolled)) event->ignore();
}

void CanvasWidget::enterEvent(QEnterEvent* event) {
    cursor_ = point_of(event->position());
    deliver(CursorEntered{});
    QWidget::enterEvent(event);
}

void CanvasWidget::leaveEvent(QEvent* event) {
    cursor_.reset();
    deliver(CursorLeft{});
    QWidget::leaveEvent(event);
}

bool CanvasWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        pressed_elsewhere(watched, static_cast<const QMouseEvent&>(*event));
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (!isVisible() || !watched->isWidgetType()) return false;
    // Qt hands a key to the focused widget (or the window when none has the focus), then to
    // each parent while ignored; only that first delivery counts.
    QWidget* top = window();
    QWidget* first = top->focusWidget() ? top->focusWidget() : top;
    if (watched != first) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (type == QEvent::KeyPress) {
        const event::KeyPressed pressed = keyboard::key_pressed_from(key);
        // A key the program takes (a pane's Ctrl+C after a press in it) is not also the
        // focused widget's: the input line would copy its own selection over the pane's.
        return deliver(KeyPressed{pressed.key, pressed.modifiers, pressed.physical});
    }
    const event::KeyReleased released = keyboard::key_released_from(key);
    deliver(KeyReleased{released.key, released.modifiers});
    return false;
}

void CanvasWidget::pressed_elsewhere(QObject* watched, const QMouseEvent& press) {
    if (!isVisible() || !watched->isWidgetType()) return;
    auto* target = static_cast<QWidget*>(watched);
    if (target == this || isAncestorOf(target) || target->window() != window()) return;
    // An ignored press travels up the parents, each time through this filter; only the
    // widget it was first given to has no child under it.
    if (target->childAt(press.position().toPoint()) != nullptr) return;
    // Programs learn of presses outside their bounds too, as a pane that had the last press
    // must know when another widget took it.
    const std::optional<element::Point> over = cursor_;
    cursor_ = point_of(mapFromGlobal(press.globalPosition()));
    deliver(ButtonPressed{button_of(press.button())});
    cursor_ = over;
}

} // namespace tarvex_toolkit::canvas
