#pragma once

#include "element/node.hpp"

#include <QSvgRenderer>
#include <QWidget>

#include <memory>

namespace tarvex_toolkit::controls {

/// An SVG picture scaled into its bounds (aspect kept), tinted, rotated and faded as asked.
class VectorImageWidget : public QWidget {
public:
    explicit VectorImageWidget(QWidget* parent = nullptr);
    void set_props(const element::VectorImageProps& props);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    element::VectorImageProps props_;
    QSvgRenderer renderer_;
};

/// The size an SVG asks for; 0 by 0 when it cannot be read.
element::Size natural_size(const std::string& svg);

} // namespace tarvex_toolkit::controls
