#pragma once

#include "element/style.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace tarvex_toolkit::canvas::detail {

/// Texts a canvas drew, shaped once and kept across paints: canvases draw the same labels
/// every frame, and shaping them again would be most of a frame's cost.
class TextCache {
public:
    /// The Qt font for `font` at `size` pixels on `painter`'s device. A frame's texts mostly
    /// share one font, so the last one is kept.
    const QFont& font(const QPainter& painter, const element::Font& font, float size);
    /// Changes whenever `font` returns another font; never 0.
    std::uint64_t font_serial() const { return serial_; }
    /// The metrics of the font `font` returned last.
    const QFontMetricsF& metrics() const { return *metrics_; }
    /// `content` shaped in `font` (the one `font` returned last).
    const QStaticText& shaped(const QString& content, const QFont& font);

private:
    struct FontKey {
        element::Font font;
        float size = 0;
        qreal dpi = 0;
    };
    std::optional<FontKey> key_;
    QFont font_;
    std::optional<QFontMetricsF> metrics_;
    QString font_name_;
    std::uint64_t serial_ = 1;
    QHash<QString, QStaticText> texts_;
};

} // namespace tarvex_toolkit::canvas::detail
