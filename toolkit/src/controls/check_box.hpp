#pragma once

#include "element/node.hpp"

#include <QWidget>

class QPainter;

namespace tarvex_toolkit::controls {

/// A box with a check mark, a radio circle or a switch, with an optional label; a click
/// anywhere on it asks for the other state.
class CheckBox : public QWidget {
    Q_OBJECT

public:
    enum class Shape { Box, Circle, Switch };

    explicit CheckBox(QWidget* parent = nullptr);

    void set_props(const element::CheckboxProps& props);
    void set_props(const element::RadioProps& props);
    void set_props(const element::TogglerProps& props);
    bool is_checked() const { return props_.checked; }
    element::ToggleStatus status() const;
    QSize sizeHint() const override;
    /// A label wider than the room it is given wraps onto further lines.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    /// The state the user asks for: the opposite of the one shown.
    void toggled(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont label_font() const;
    void apply(element::CheckboxProps props, Shape shape, bool active);
    qreal mark_width() const;
    void paint_mark(QPainter& painter, const QRectF& area, const element::CheckboxLook& look);

    element::CheckboxProps props_;
    Shape shape_ = Shape::Box;
    bool active_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace tarvex_toolkit::controls
