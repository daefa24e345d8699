#include "canvas/grid_layout.hpp"

#include <QFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvex_toolkit::canvas::detail {

namespace {

qint64 to_64ths(qreal pixels) { return std::llround(pixels * 64); }

/// Whether `unit` is a whole character drawn as one glyph in its font's plain order: no
/// combining mark, control, format character, right-to-left letter or surrogate half.
bool stands_alone(char16_t unit) {
    // Printable ASCII, most of any text, first.
    if (unit >= 0x0020 && unit < 0x007F) return true;
    // Each pair bounds a range of such units, its end excluded.
    static constexpr char16_t kBounds[] = {
        0x0020, 0x007F, // ASCII after the controls
        0x00A0, 0x00AD, // Latin-1 up to the soft hyphen, which shows only where lines break
        0x00AE, 0x0300, // Latin-1, Latin Extended, IPA, spacing modifiers
        0x0370, 0x0483, // Greek and Cyrillic, before Cyrillic combining marks
        0x048A, 0x0530, // the rest of Cyrillic
        0x2010, 0x2028, // dashes, quotation marks, bullets
        0x2030, 0x205F, // per mille to the last punctuation before the invisible operators
        0x20A0, 0x20C1, // currency signs
        0x2100, 0x2300, // letterlike symbols, number forms, arrows, mathematical operators
        0x2500, 0x2600, // box drawing, blocks, geometric shapes
    };
    const auto* after = std::upper_bound(std::begin(kBounds), std::end(kBounds), unit);
    return (after - std::begin(kBounds)) % 2 == 1;
}

/// The advance of each glyph of `glyphs`, in 64ths, indexed by glyph. A text repeats few
/// glyphs, so each is asked for once rather than once per character.
std::vector<qint64> advances_of(const QRawFont& font, const QList<quint32>& glyphs) {
    const quint32 last = glyphs.empty() ? 0 : *std::max_element(glyphs.begin(), glyphs.end());
    std::vector<bool> used(static_cast<std::size_t>(last) + 1, false);
    QList<quint32> distinct;
    for (const quint32 glyph : glyphs) {
        if (used[glyph]) continue;
        used[glyph] = true;
        distinct.push_back(glyph);
    }
    // Unkerned, as the text layout places text it does not shape.
    const QList<QPointF> advances =
        font.advancesForGlyphIndexes(distinct, QRawFont::SeparateAdvances);
    std::vector<qint64> by_glyph(used.size(), 0);
    for (qsizetype i = 0; i < std::min(distinct.size(), advances.size()); ++i) {
        by_glyph[distinct[i]] = to_64ths(advances[i].x());
    }
    return by_glyph;
}

} // namespace

std::optional<GridLayout> GridLayout::make(const QString& text, const QFont& font) {
    if (!std::all_of(text.begin(), text.end(),
                     [](QChar unit) { return stands_alone(unit.unicode()); })) {
        return std::nullopt;
    }
    GridLayout layout;
    layout.font_ = QRawFont::fromFont(font);
    if (!layout.font_.isValid()) return std::nullopt;
    layout.glyphs_ = layout.font_.glyphIndexesForString(text);
    // A glyph the font lacks comes from a fallback font: the text layout's work.
    if (layout.glyphs_.size() != text.size() ||
        std::find(layout.glyphs_.begin(), layout.glyphs_.end(), 0u) != layout.glyphs_.end()) {
        return std::nullopt;
    }
    const std::vector<qint64> advances = advances_of(layout.font_, layout.glyphs_);
    layout.pen_.reserve(static_cast<std::size_t>(text.size()) + 1);
    layout.pen_.push_back(0);
    for (const quint32 glyph : layout.glyphs_) {
        layout.pen_.push_back(layout.pen_.back() + advances[glyph]);
    }
    layout.text_ = text;
    layout.line_starts_ = {0, static_cast<int>(text.size())};
    layout.content_ends_ = {static_cast<int>(text.size())};
    return layout;
}

std::vector<bool> GridLayout::break_opportunities() const {
    std::vector<bool> breaks(static_cast<std::size_t>(text_.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text_);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        breaks[static_cast<std::size_t>(at)] = true;
    }
    return breaks;
}

void GridLayout::wrap(qreal width) {
    const int length = static_cast<int>(text_.size());
    // The text layout truncates the width to 64ths.
    width_ = static_cast<qint64>(width * 64);
    line_starts_.assign(1, 0);
    content_ends_.clear();
    int start = 0;
    while (true) {
        // Asked for only once some line overflows, as most rows fit, and kept for the next
        // width: finding them costs more than the wrapping itself.
        if (breaks_.empty() && overflows(start, length)) breaks_ = break_opportunities();
        LineEnd end = line_from(start, breaks_, Breaking::AtWords);
        // A first word wider than the line breaks where it overflows instead.
        if (overflows(start, end.content)) end = line_from(start, breaks_, Breaking::Anywhere);
        line_starts_.push_back(end.next);
        content_ends_.push_back(end.content);
        if (end.next >= length) break;
        start = end.next;
    }
}

GridLayout::LineEnd GridLayout::line_from(int start, const std::vector<bool>& breaks,
                                          Breaking breaking) const {
    const int length = static_cast<int>(text_.size());
    // The end of the text the line holds so far, white space after it left out.
    int content = start;
    for (int i = start; i < length;) {
        if (is_space(i)) {
            int after = i;
            while (after < length && is_space(after))
                ++after;
            // White space that overflows ends the line and hangs past its end; at the end of the
            // text, white space that fits counts as text.
            if (overflows(start, after)) return {after, content};
            if (after == length) return {length, length};
            i = after;
            continue;
        }
        int chunk = i + 1;
        if (breaking == Breaking::AtWords) {
            // Without break opportunities the text fits: a chunk runs to the next space. Once
            // a chunk overflows, where it would end changes nothing, and looking for it makes
            // a long unbroken word cost its length on every line.
            while (chunk < length && !is_space(chunk) &&
                   (breaks.empty() || !breaks[static_cast<std::size_t>(chunk)]) &&
                   !overflows(start, chunk))
                ++chunk;
        }
        // A line takes its first chunk whatever its width: every line holds something.
        if (content > start && overflows(start, chunk)) return {i, content};
        content = chunk;
        i = chunk;
    }
    return {length, content};
}

qreal GridLayout::natural_width(int line) const {
    const auto index = static_cast<std::size_t>(line);
    return static_cast<qreal>(pen_[content_ends_[index]] - pen_[line_starts_[index]]) / 64;
}

qreal GridLayout::x_of(int line, int position) const {
    // White space hanging past the line's end stays at its end.
    return static_cast<qreal>(std::min(pen_[position] - pen_[line_start(line)], width_)) / 64;
}

int GridLayout::cursor_at(int line, qreal x) const {
    const int start = line_start(line);
    const int end = line_end(line);
    // Truncated to 64ths, as the text layout does.
    const qint64 target = pen_[start] + static_cast<qint64>(x * 64);
    // The first character whose right edge lies past `x`.
    const auto right = std::upper_bound(pen_.begin() + start + 1, pen_.begin() + end + 1, target);
    const int i = static_cast<int>(right - pen_.begin()) - 1;
    if (i < end) return 2 * target >= pen_[i] + pen_[i + 1] ? i + 1 : i;
    // Past a line that wrapped, before its last character: its end is the next line's start.
    return line + 1 < line_count() && end > start ? end - 1 : end;
}

qreal GridLayout::line_height() const {
    const qint64 height = to_64ths(font_.ascent()) + to_64ths(font_.descent());
    return static_cast<qreal>((height + 63) / 64);
}

} // namespace tarvex_toolkit::canvas::detail
