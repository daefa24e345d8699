#include "controls/vector_image_widget.hpp"

#include "controls/painting.hpp"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace tarvex_toolkit::controls {

VectorImageWidget::VectorImageWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VectorImageWidget::set_props(const element::VectorImageProps& props) {
    if (props == props_) return;
    // The pointer compare keeps a shared picture from being parsed again on every rebuild.
    const bool new_picture = props.svg != props_.svg;
    props_ = props;
    if (new_picture) {
        renderer_.load(props.svg ? QByteArray::fromRawData(
                                       props.svg->data(), static_cast<qsizetype>(props.svg->size()))
                                 : QByteArray());
        renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
        updateGeometry();
    }
    update();
}

QSize VectorImageWidget::sizeHint() const {
    return renderer_.isValid() ? renderer_.defaultSize() : QSize(0, 0);
}

void VectorImageWidget::paintEvent(QPaintEvent*) {
    if (!renderer_.isValid() || width() <= 0 || height() <= 0) return;
    const qreal scale = devicePixelRatioF();
    QImage picture(QSize(static_cast<int>(std::ceil(width() * scale)),
                         static_cast<int>(std::ceil(height() * scale))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    {
        QPainter drawing(&picture);
        drawing.setRenderHint(QPainter::Antialiasing);
        if (props_.rotation != 0) {
            drawing.translate(width() / 2.0, height() / 2.0);
            drawing.rotate(props_.rotation * 180 / std::numbers::pi);
            drawing.translate(-width() / 2.0, -height() / 2.0);
        }
        renderer_.render(&drawing, QRectF(rect()));
        if (props_.tint) {
            // Keep the picture's coverage, replace its colours.
            drawing.resetTransform();
            drawing.setCompositionMode(QPainter::CompositionMode_SourceIn);
            drawing.fillRect(rect(), to_qcolor(*props_.tint));
        }
    }
    QPainter painter(this);
    painter.setOpacity(props_.opacity);
    painter.drawImage(QPointF(0, 0), picture);
}

element::Size natural_size(const std::string& svg) {
    QSvgRenderer renderer(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) return {};
    const QSize size = renderer.defaultSize();
    return {static_cast<float>(size.width()), static_cast<float>(size.height())};
}

} // namespace tarvex_toolkit::controls
