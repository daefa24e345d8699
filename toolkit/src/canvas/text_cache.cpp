#include "canvas/text_cache.hpp"

#include "controls/painting.hpp"

#include <QStringList>
#include <QTransform>

#include <algorithm>

namespace tarvex_toolkit::canvas::detail {

namespace {

constexpr std::size_t kKeptFonts = 4;

} // namespace

const QFont& TextCache::font(qreal dpi, const QFont& base, const element::Font& font, float size) {
    // Compared in place: building a key copies the family name, once per text drawn. The
    // font asked for last first.
    const auto is = [&](const KeptFont& kept) {
        return kept.key.font == font && kept.key.size == size && kept.key.dpi == dpi;
    };
    if (!fonts_.empty() && is(fonts_[current_])) return fonts_[current_].font;
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        if (is(fonts_[i])) {
            current_ = i;
            return fonts_[i].font;
        }
    }
    QFont made = controls::font_for(base, font, std::nullopt);
    // Sizes are in path units and may be fractional; points keep the fraction.
    made.setPointSizeF(std::max<qreal>(size, 0.1) * 72.0 / dpi);
    KeptFont kept{.key = FontKey{.font = font, .size = size, .dpi = dpi},
                  .font = made,
                  .metrics = QFontMetricsF(made),
                  .name = made.key() + QChar(0x1f),
                  .serial = ++serial_};
    if (fonts_.size() < kKeptFonts) {
        // Kept in place: a placed text points at its font.
        fonts_.reserve(kKeptFonts);
        current_ = fonts_.size();
        fonts_.push_back(std::move(kept));
    } else {
        current_ = oldest_;
        oldest_ = (oldest_ + 1) % kKeptFonts;
        fonts_[current_] = std::move(kept);
    }
    return fonts_[current_].font;
}

const QStaticText& TextCache::shaped(const QString& content, const QFont& font) {
    const QString key = fonts_[current_].name + content;
    if (auto found = texts_.find(key); found != texts_.end()) {
        found->used = true;
        return found->text;
    }
    QStaticText text(content);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font);
    return texts_.insert(key, Shaped{std::move(text), true})->text;
}

std::optional<PlacedText> TextCache::place(qreal dpi, const QFont& base, const Text& text,
                                           const Affine& world) {
    PlacedText placed{.text = text};
    // Glyphs are laid out at the font's own size, so a text a fraction of a unit high under a
    // large scale (a zoomed map's labels) would come out empty: a text under a plain scale is
    // drawn in device pixels at the size it shows at.
    const double scale = world[0];
    if (world[1] == 0 && world[2] == 0 && scale > 0 && world[3] == scale && scale != 1) {
        // Under a pixel high a text shows no glyph, yet costs as much as one that does.
        if (text.size * scale < 1) return std::nullopt;
        placed.in_device = true;
        placed.text.position = map(world, text.position);
        placed.text.size = static_cast<float>(text.size * scale);
        if (text.line_height.kind == element::LineHeight::Kind::Absolute) {
            placed.text.line_height.value = static_cast<float>(text.line_height.value * scale);
        }
    }
    const Text& shown = placed.text;
    placed.font = &font(dpi, base, shown.font, shown.size);
    const qreal text_height = metrics().height();
    const QStringList lines = QString::fromStdString(shown.content).split(QLatin1Char('\n'));
    const qreal line = shown.line_height.to_pixels(shown.size);
    const qreal total = line * lines.size();
    qreal top = shown.position.y;
    if (shown.align_y == element::Alignment::Center) top -= total / 2;
    if (shown.align_y == element::Alignment::End) top -= total;
    placed_.clear();
    for (const QString& content : lines) {
        const QStaticText& text_line = shaped(content, *placed.font);
        qreal left = shown.position.x;
        const qreal width = text_line.size().width();
        if (shown.align_x == element::Alignment::Center) left -= width / 2;
        if (shown.align_x == element::Alignment::End) left -= width;
        // The static text's origin is its top-left corner, one ascent above the baseline.
        const QPointF at(left, top + (line - text_height) / 2);
        placed_.push_back({&text_line, at});
        placed.box |= QRectF(at, QSizeF(width, std::max(text_height, line)));
        top += line;
    }
    placed.lines = placed_;
    return placed;
}

void TextCache::trim() {
    for (auto entry = texts_.begin(); entry != texts_.end();) {
        if (!entry->used) {
            entry = texts_.erase(entry);
            continue;
        }
        entry->used = false;
        ++entry;
    }
}

} // namespace tarvex_toolkit::canvas::detail
