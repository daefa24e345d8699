#pragma once

#include "element/style.hpp"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

namespace tarvex_toolkit::controls {

/// Whether `shadow` shows at all: some colour, and a blur or an offset to show it by.
[[nodiscard]] bool shows(const element::Shadow& shadow);

/// Where the shadow of a box `size` big falls, relative to the box's top-left corner: the box
/// moved by the offset and grown by the blur on every side, rounded out to whole pixels.
[[nodiscard]] QRect shadow_area(QSizeF size, const element::Shadow& shadow);

/// The shadow of a box `size` big with `radius` corners over its `shadow_area`, at `ratio`
/// device pixels per logical one, premultiplied: each pixel the shadow's colour, its alpha
/// times a smooth fall-off from half under the box's rounded edge to nothing a blur away.
/// Null when the shadow does not show.
[[nodiscard]] QImage shadow_image(QSizeF size, const element::Radius& radius,
                                  const element::Shadow& shadow, qreal ratio);

/// Paints a box's shadow beneath it: a widget beside the box, stacked just under it, that
/// follows the box's place, size and visibility. Its picture is made once per size and look,
/// so repaints inside the box blend a stored image rather than blur anything again. Takes no
/// pointer events.
class ShadowWidget : public QWidget {
public:
    /// Beneath `box`, which must outlive it or delete it.
    explicit ShadowWidget(QWidget& box);

    void set_look(const element::Shadow& shadow, const element::Radius& radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Takes the box's parent, place, stacking and visibility.
    void follow();

    QPointer<QWidget> box_;
    element::Shadow shadow_;
    element::Radius radius_;
    QImage image_;
};

} // namespace tarvex_toolkit::controls
