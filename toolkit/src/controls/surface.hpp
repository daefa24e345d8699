#pragma once

#include "element/style.hpp"

#include <QPointer>
#include <QWidget>

namespace tarvex_toolkit::controls {

class ShadowWidget;

/// A container's box: background (solid or gradient), border with per-corner radii, shadow,
/// and the text colour its descendants inherit. The shadow is painted beneath it by a widget
/// of its own, so what repaints inside the box leaves the shadow be.
class Surface : public QWidget {
public:
    explicit Surface(QWidget* parent = nullptr);
    ~Surface() override;

    void set_style(const element::ContainerStyle& style);
    const element::ContainerStyle& style() const { return style_; }
    /// Its layout's natural size, as a row's or column's (see flex::natural_hint).
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    element::ContainerStyle style_;
    QPointer<ShadowWidget> shadow_;
};

/// Gives `widget`'s descendants `color` as their text colour, or back the inherited one.
void set_text_color(QWidget& widget, const std::optional<element::Color>& color);

} // namespace tarvex_toolkit::controls
