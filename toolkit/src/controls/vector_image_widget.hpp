#pragma once

#include "element/node.hpp"
#include "vector/vector_cache.hpp"

#include <QWidget>

#include <memory>

class QSvgRenderer;

namespace tarvex_toolkit::controls {

/// An SVG picture scaled into its bounds (aspect kept), tinted, rotated and faded as asked.
/// Its parsed picture and its raster come from its window's cache, shared with the window's
/// other images of the same picture, tint and size; a repaint blends the raster.
class VectorImageWidget : public QWidget {
public:
    explicit VectorImageWidget(QWidget* parent = nullptr);
    ~VectorImageWidget() override;
    void set_props(const element::VectorImageProps& props);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The window's cache, once the widget is shown in a window.
    tarvex_renderer::vector::VectorImageCache* window_cache() const;
    /// The parsed picture, from the window's cache where there is one.
    const std::shared_ptr<QSvgRenderer>& document() const;

    element::VectorImageProps props_;
    mutable std::shared_ptr<QSvgRenderer> document_;
    std::shared_ptr<const QImage> raster_;
    tarvex_renderer::vector::RasterKey raster_key_;
};

/// The size an SVG asks for; 0 by 0 when it cannot be read.
element::Size natural_size(const std::string& svg);

} // namespace tarvex_toolkit::controls
