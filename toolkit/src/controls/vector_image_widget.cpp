/*
 * Paints an SVG from a raster made for one picture, tint and size in device pixels. A widget whose
 * window has a frame shares parsed pictures and rasters through that frame's cache; without one it
 * parses and rasterises for itself. Each paint builds a key from the current props and size, keeps
 * or replaces the raster by it, then blends the result. Being shown creates the frame, so the
 * cache is normally there by the first paint.
 */
#include "controls/vector_image_widget.hpp"

#include "controls/painting.hpp"
#include "controls/repaint_batch.hpp"
#include "controls/window_frame.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvex_toolkit::controls {

namespace {

namespace vector = tarvex_renderer::vector;

// Opacity and rotation stay out of the key because `paintEvent` applies them while blending: a
// fade or a spin reuses the same raster. Negative sizes become 0 before the cast, which would
// otherwise make them huge.
vector::RasterKey raster_key(const element::VectorImageProps& props, QSize pixels) {
    vector::RasterKey key{.picture = props.svg,
                          .tint = std::nullopt,
                          .width = static_cast<std::uint32_t>(std::max(pixels.width(), 0)),
                          .height = static_cast<std::uint32_t>(std::max(pixels.height(), 0))};
    if (props.tint)
        key.tint = vector::tint_bytes(props.tint->r, props.tint->g, props.tint->b, props.tint->a);
    return key;
}

} // namespace

VectorImageWidget::VectorImageWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VectorImageWidget::~VectorImageWidget() = default;

void VectorImageWidget::set_props(const element::VectorImageProps& props) {
    if (props == props_) return;
    // The pointer compare keeps a shared picture from being parsed again on every rebuild.
    const bool new_picture = props.svg != props_.svg;
    props_ = props;
    // A change of tint alone needs no reset here: it alters the raster key, and the next paint
    // replaces the raster while the parsed picture stays.
    if (new_picture) {
        document_.reset();
        raster_.reset();
        updateGeometry();
    }
    request_repaint(*this);
}

vector::VectorImageCache* VectorImageWidget::window_cache() const {
    // Only looks the frame up; `showEvent` is what creates it.
    WindowFrame* frame = find_window_frame(*this);
    return frame ? &frame->vectors() : nullptr;
}

// Parses on first need, from the size hint or a paint. A null result is not remembered, so a later
// call tries again.
const std::shared_ptr<QSvgRenderer>& VectorImageWidget::document() const {
    if (!document_ && props_.svg) {
        // A widget not yet placed in its window parses on its own, as the window's cache
        // would.
        vector::VectorImageCache* cache = window_cache();
        document_ = cache ? cache->document(props_.svg) : vector::parse_picture(*props_.svg);
    }
    return document_;
}

QSize VectorImageWidget::sizeHint() const {
    const std::shared_ptr<QSvgRenderer>& parsed = document();
    return parsed ? parsed->defaultSize() : QSize(0, 0);
}

void VectorImageWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Called for its side effect: it makes the window's frame if there is none. By now the widget
    // is in its final window, so the frame lands in the right one.
    window_frame(*this);
}

void VectorImageWidget::paintEvent(QPaintEvent*) {
    if (!props_.svg || width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    // Rounded up so the raster covers the whole widget: 33 wide at a ratio of 1.5 is 49.5, so 50
    // pixels. It is drawn 50 / 1.5 = 33.33 wide, which keeps one raster pixel to one device pixel.
    const vector::RasterKey key =
        raster_key(props_, QSize(static_cast<int>(std::ceil(width() * ratio)),
                                 static_cast<int>(std::ceil(height() * ratio))));
    vector::VectorImageCache* cache = window_cache();
    // Compares with the key of the last paint, so `raster_key_` may be updated only after this.
    const bool kept = raster_ && raster_key_ == key;
    if (cache) {
        // What this widget holds counts as a use, so the window's next image of the same
        // picture finds it.
        if (document_) cache->keep_document(props_.svg, document_);
        if (kept) {
            cache->keep_raster(key, raster_);
        } else {
            raster_ = cache->raster(key);
        }
    } else if (!kept) {
        const std::shared_ptr<QSvgRenderer>& parsed = document();
        raster_ = parsed ? vector::rasterise(*parsed, key) : nullptr;
    }
    raster_key_ = key;
    if (!raster_) return;
    QPainter painter(this);
    // `std::clamp` passes NaN through, so an opacity that is not finite is made 0 first and the
    // picture is not seen.
    const float opacity = std::isfinite(props_.opacity) ? props_.opacity : 0;
    painter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    // Turns about the widget's centre: the origin moves there, the painter rotates, and the origin
    // moves back. The angle comes in radians, and Qt wants degrees. Smoothing is set only here,
    // since an unrotated raster already matches the device pixels.
    if (props_.rotation != 0 && std::isfinite(props_.rotation)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(props_.rotation * 180 / std::numbers::pi);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    // The raster is in device pixels: laid over the logical bounds they cover.
    painter.drawImage(QRectF(0, 0, raster_->width() / ratio, raster_->height() / ratio), *raster_,
                      QRectF(raster_->rect()));
}

element::Size natural_size(const std::string& svg) {
    // Parses the text on each call, outside any window's cache, so repeated calls for one picture
    // repeat the work.
    const std::shared_ptr<QSvgRenderer> parsed = tarvex_renderer::vector::parse_picture(svg);
    if (!parsed) return {};
    const QSize size = parsed->defaultSize();
    return {static_cast<float>(size.width()), static_cast<float>(size.height())};
}

} // namespace tarvex_toolkit::controls
