#pragma once

#include "element/style.hpp"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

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
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paint_frozen(const QRegion& region);
    /// Where in the window's store its last frame lies beneath the box, when the box is being
    /// painted there over it.
    std::optional<QRect> last_frame(QPainter& painter, QSize pixels) const;
    /// The window store's pixels at `source`, a rectangle `last_frame` gave.
    [[nodiscard]] QImage frame_pixels(const QRect& source) const;
    /// What lies beneath the box, painted anew.
    QImage beneath(QSize pixels) const;

    element::ContainerStyle style_;
    QPointer<ShadowWidget> shadow_;
    /// A frozen box's copy of what lay beneath it, with itself drawn over.
    QImage layer_;
    /// Whether the window's store holds the frame it showed before the box: from the box's
    /// showing over a shown window until its first paint.
    bool window_shown_ = false;
};

/// Gives `widget`'s descendants `color` as their text colour, or back the inherited one.
void set_text_color(QWidget& widget, const std::optional<element::Color>& color);

} // namespace tarvex_toolkit::controls
