#pragma once

#include "element/style.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {

/// A button around any content, drawn by the style of its status. A press inside a nested
/// button belongs to that button alone.
class ButtonWidget : public QWidget {
    Q_OBJECT

public:
    explicit ButtonWidget(QWidget* parent = nullptr);

    void set_style(const element::ButtonStyle& style);
    /// A button without a message is drawn disabled and lets presses through.
    void set_active(bool active);
    element::ButtonStatus status() const;

signals:
    /// Released inside after a press inside.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh_look();

    element::ButtonStyle style_;
    bool active_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
    std::optional<element::ButtonStatus> shown_status_;
};

} // namespace tarvex_toolkit::controls
