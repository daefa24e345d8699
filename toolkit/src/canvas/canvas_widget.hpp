#pragma once

#include "canvas/erased_program.hpp"

#include <QMouseEvent>
#include <QWidget>

class QTimer;
class QRegion;

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarvex_toolkit::canvas::detail {
class TextCache;
class StampCache;
class DrawList;
struct Measure;
} // namespace tarvex_toolkit::canvas::detail

namespace tarvex_toolkit::canvas {

/// Runs a canvas program: keeps its state, draws it with QPainter, hands it pointer events
/// over the canvas and every key event of its window, frame ticks while it asks for them,
/// and reports its messages.
///
/// What the program draws is recorded, when the program, its state (an answer asking to be
/// redrawn, a tick), the bounds or the pointer change, and compared with what was recorded
/// before: only the changed parts are repainted, and a paint replays the recording over the
/// region asked for without running the program. The whole canvas is repainted on its first
/// frame, on a new size, pixel ratio, font or look, and for a program of another kind.
class CanvasWidget : public QWidget {
public:
    using Report = std::function<void(std::any message)>;

    explicit CanvasWidget(QWidget* parent = nullptr);
    ~CanvasWidget() override;

    void set_program(std::shared_ptr<const detail::ErasedProgram> program);
    void set_report(Report report) { report_ = std::move(report); }
    /// The program's state, for tests.
    const std::any& state() const { return state_; }
    /// A frame tick is due: the program's last answer asked for one. For tests.
    bool frame_requested() const;
    /// Records the program's frame now and repaints what changed: for tests and benchmarks
    /// that change a program's state from outside. The canvas does it by itself after its own
    /// events, ticks and programs, once the events at hand are handled.
    void refresh();
    /// What the last recording repainted, in the canvas's coordinates. For tests.
    const QRegion& last_damage() const;
    /// The last recording. For tests.
    const detail::DrawList& drawn() const { return *drawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Runs the program's update; true when it captured the event.
    bool deliver(const Event& event);
    void tick();
    /// What a new recording repaints: what changed, or the whole canvas.
    enum class Repaint { Changed, Whole };
    /// The frame wants recording again, once the events at hand are handled.
    void invalidate(Repaint repaint = Repaint::Changed);
    /// Records the frame and repaints what changed, but what `painting` (a paint under way)
    /// covers already.
    void take_frame(const QRegion& painting);
    detail::Measure measure() const;
    /// A press on another widget of this window.
    void pressed_elsewhere(QObject* watched, const QMouseEvent& press);
    element::Rectangle bounds() const;

    std::shared_ptr<const detail::ErasedProgram> program_;
    std::any state_;
    std::optional<element::Point> cursor_;
    Report report_;
    /// Single-shot, started only on request, so an idle canvas has no timer running.
    QTimer* frame_timer_;
    std::unique_ptr<detail::TextCache> texts_;
    std::unique_ptr<detail::StampCache> stamps_;
    /// What was recorded last, the pointer and pixel ratio it was recorded for, and what it
    /// repainted.
    std::unique_ptr<detail::DrawList> drawn_;
    std::optional<element::Point> drawn_cursor_;
    qreal drawn_ratio_ = 0;
    std::unique_ptr<QRegion> last_damage_;
    /// Single-shot, at once: the next recording waits for the events at hand.
    QTimer* refresh_timer_;
    bool stale_ = true;
    bool whole_ = true;
};

} // namespace tarvex_toolkit::canvas
