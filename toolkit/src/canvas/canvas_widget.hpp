#pragma once

#include "canvas/erased_program.hpp"

#include <QMouseEvent>
#include <QWidget>

class QTimer;

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarvex_toolkit::canvas::detail {
class TextCache;
class StampCache;
} // namespace tarvex_toolkit::canvas::detail

namespace tarvex_toolkit::canvas {

/// Runs a canvas program: keeps its state, draws it with QPainter, hands it pointer events
/// over the canvas and every key event of its window, frame ticks while it asks for them,
/// and reports its messages.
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

protected:
    void paintEvent(QPaintEvent* event) override;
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
};

} // namespace tarvex_toolkit::canvas
