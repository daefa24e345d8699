#pragma once

#include "element/style.hpp"

#include <QWidget>

namespace tarvex_toolkit::controls {

/// A container's box: background (solid or gradient), border with per-corner radii, shadow,
/// and the text colour its descendants inherit.
class Surface : public QWidget {
public:
    explicit Surface(QWidget* parent = nullptr);

    void set_style(const element::ContainerStyle& style);
    const element::ContainerStyle& style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    element::ContainerStyle style_;
};

/// Gives `widget`'s descendants `color` as their text colour, or back the inherited one.
void set_text_color(QWidget& widget, const std::optional<element::Color>& color);
/// A drop shadow under `widget`, or none when `shadow` is invisible.
void set_shadow(QWidget& widget, const element::Shadow& shadow);

} // namespace tarvex_toolkit::controls
