#pragma once

#include "element/node.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {

/// A horizontal slider: a rail filled up to the value and a round handle. Pressing or
/// dragging reports values snapped to the step; letting go reports the release.
class SliderWidget : public QWidget {
    Q_OBJECT

public:
    explicit SliderWidget(QWidget* parent = nullptr);

    void set_props(const element::SliderProps& props);
    element::SliderStatus status() const;
    /// The value under `x`, snapped to the step and kept in the range.
    double value_at(qreal x) const;
    QSize sizeHint() const override;

signals:
    void changed(double value);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void drag_to(qreal x);

    element::SliderProps props_;
    bool active_ = false;
    bool dragging_ = false;
    bool hovered_ = false;
    double last_sent_ = 0;
};

/// A bar filled in proportion to its value.
class ProgressBarWidget : public QWidget {
public:
    explicit ProgressBarWidget(QWidget* parent = nullptr);
    void set_props(const element::ProgressBarProps& props);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    element::ProgressBarProps props_;
};

} // namespace tarvex_toolkit::controls
