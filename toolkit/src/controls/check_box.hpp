#pragma once

#include "element/node.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {

/// A box with a check mark and an optional label; a click anywhere on it toggles.
class CheckBox : public QWidget {
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

    void set_props(const element::CheckboxProps& props);
    element::ToggleStatus status() const;
    QSize sizeHint() const override;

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

    element::CheckboxProps props_;
    bool active_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace tarvex_toolkit::controls
