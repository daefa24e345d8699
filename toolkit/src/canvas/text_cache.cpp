#include "canvas/text_cache.hpp"

#include "controls/painting.hpp"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace tarvex_toolkit::canvas::detail {

namespace {

// A few frames of a full terminal; past it the cache starts over rather than tracking use.
constexpr qsizetype kMaxTexts = 8192;

} // namespace

const QFont& TextCache::font(const QPainter& painter, const element::Font& font, float size) {
    const qreal dpi = painter.device()->logicalDpiY();
    // Compared in place: building a key copies the family name, once per text drawn.
    if (key_ && key_->font == font && key_->size == size && key_->dpi == dpi) return font_;
    QFont made = controls::font_for(painter.font(), font, std::nullopt);
    // Sizes are in path units and may be fractional; points keep the fraction.
    made.setPointSizeF(std::max<qreal>(size, 0.1) * 72.0 / dpi);
    font_ = made;
    metrics_.emplace(font_);
    font_name_ = font_.key() + QChar(0x1f);
    key_ = FontKey{.font = font, .size = size, .dpi = dpi};
    ++serial_;
    return font_;
}

const QStaticText& TextCache::shaped(const QString& content, const QFont& font) {
    const QString key = font_name_ + content;
    if (auto found = texts_.constFind(key); found != texts_.constEnd()) return *found;
    if (texts_.size() >= kMaxTexts) texts_.clear();
    QStaticText text(content);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font);
    return *texts_.insert(key, std::move(text));
}

} // namespace tarvex_toolkit::canvas::detail
