#pragma once

#include "canvas/affine.hpp"
#include "canvas/path.hpp"
#include "element/style.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvex_toolkit::canvas::detail {

/// One line of a text as a frame draws it: shaped, with the top-left corner it is drawn at.
struct PlacedLine {
    const QStaticText* shaped = nullptr;
    QPointF at;
};

/// A text as a frame draws it under some transform. A text under a plain scale other than 1 is
/// drawn untransformed, at the device size it shows at: `in_device` then, and `text` holds
/// that position and size.
struct PlacedText {
    Text text;
    bool in_device = false;
    const QFont* font = nullptr;
    /// Valid until the cache places another text.
    std::span<const PlacedLine> lines{};
    /// Every line's box, where the frame draws them.
    QRectF box{};
};

/// Texts a canvas drew, shaped once and kept across paints: canvases draw the same labels
/// every frame, and shaping them again would be most of a frame's cost. Trimmed by use: a
/// trim drops each text not looked up since the trim before.
class TextCache {
public:
    /// The Qt font for `font` at `size` pixels on a device of `dpi` logical dots per inch,
    /// from `base`. A frame's texts mostly share a few fonts (a map's labels and its exits'
    /// names), measured against the widget and painted on an image, so the last few are kept.
    const QFont& font(qreal dpi, const QFont& base, const element::Font& font, float size);
    /// Changes whenever `font` returns another font; never 0.
    std::uint64_t font_serial() const { return fonts_.empty() ? 1 : fonts_[current_].serial; }
    /// The metrics of the font `font` returned last.
    const QFontMetricsF& metrics() const { return fonts_[current_].metrics; }
    /// `content` shaped in `font` (the one `font` returned last).
    const QStaticText& shaped(const QString& content, const QFont& font);
    /// Where the lines of `text` go under `world` on `device`; nothing for a text under a
    /// pixel high, which shows no glyph.
    std::optional<PlacedText> place(qreal dpi, const QFont& base, const Text& text,
                                    const Affine& world);
    void trim();
    std::size_t size() const { return static_cast<std::size_t>(texts_.size()); }

private:
    struct FontKey {
        element::Font font;
        float size = 0;
        qreal dpi = 0;
    };
    struct Shaped {
        QStaticText text;
        bool used = true;
    };
    struct KeptFont {
        FontKey key;
        QFont font;
        QFontMetricsF metrics;
        /// Starts the keys of the texts shaped in it.
        QString name;
        std::uint64_t serial;
    };
    std::vector<KeptFont> fonts_;
    std::size_t current_ = 0;
    /// The kept font a new one replaces once all are taken.
    std::size_t oldest_ = 0;
    std::uint64_t serial_ = 1;
    QHash<QString, Shaped> texts_;
    std::vector<PlacedLine> placed_;
};

} // namespace tarvex_toolkit::canvas::detail
