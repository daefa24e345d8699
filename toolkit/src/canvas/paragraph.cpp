#include "canvas/paragraph.hpp"

#include "canvas/grid_layout.hpp"
#include "canvas/paragraph_glyphs.hpp"
#include "controls/painting.hpp"
#include "text_position/utf16_position.hpp"

#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <span>

namespace tarvex_toolkit::canvas {

namespace {

int utf16_length(const std::string& text) {
    return static_cast<int>(text_position::utf16_index(text, text.size()));
}

QFont font_of(const ParagraphStyle& style) {
    QFont font = controls::font_for(QFont(), style.font, style.size);
    if (style.shaping == Shaping::Simple) {
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    }
    return font;
}

/// Whether `text` holds anything written right to left, where a piece's glyphs need not sit
/// between its edges.
bool has_right_to_left(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

/// Glyphs of one colour and font on one line, gathered before they become a run.
struct Bucket {
    QColor color;
    /// The colour as a number, and the source's font, asked for once: comparing them is most of
    /// what sorting glyphs costs.
    quint64 color_key = 0;
    QRawFont font;
    QGlyphRun source;
    QList<quint32> indexes{};
    QList<QPointF> positions{};
};

std::size_t bucket_for(std::vector<Bucket>& buckets, const QColor& color, const QGlyphRun& source,
                       const QRawFont& font) {
    const quint64 key = color.rgba64();
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const Bucket& bucket = buckets[i];
        if (bucket.color_key == key && bucket.font == font &&
            bucket.source.flags() == source.flags()) {
            return i;
        }
    }
    buckets.push_back({.color = color, .color_key = key, .font = font, .source = source});
    return buckets.size() - 1;
}

/// The pieces of one visual line, in order, with their UTF-16 ranges and colours.
struct LinePieces {
    QTextLine line;
    std::span<const Paragraph::Piece> pieces;
    std::span<const std::pair<int, int>> units;
    std::span<const QColor> colors;
};

/// Asks the layout for each piece's glyphs: exact whatever the direction, and costly.
std::vector<Bucket> sort_by_piece(const LinePieces& line) {
    std::vector<Bucket> buckets;
    for (std::size_t k = 0; k < line.pieces.size(); ++k) {
        const auto [from, to] = line.units[k];
        for (const QGlyphRun& run : line.line.glyphRuns(from, to - from)) {
            Bucket& bucket = buckets[bucket_for(buckets, line.colors[k], run, run.rawFont())];
            bucket.indexes += run.glyphIndexes();
            bucket.positions += run.positions();
        }
    }
    return buckets;
}

/// Left to right, a glyph belongs to the piece its pen position falls in: the line's glyphs
/// are asked for once rather than once per piece.
std::vector<Bucket> sort_by_position(const LinePieces& line) {
    constexpr qreal kSlack = 0.25;
    const QList<QGlyphRun> runs = line.line.glyphRuns();
    std::vector<Bucket> buckets;
    // Which bucket each glyph goes to, first: the lists are then made at their size.
    std::vector<std::size_t> target;
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        std::size_t k = 0;
        std::size_t bucket = bucket_for(buckets, line.colors[k], run, font);
        for (const QPointF& position : run.positions()) {
            const qreal x = position.x() + kSlack;
            const std::size_t was = k;
            while (k + 1 < line.pieces.size() && x >= line.pieces[k + 1].bounds.x)
                ++k;
            while (k > 0 && x < line.pieces[k].bounds.x)
                --k;
            if (k != was) bucket = bucket_for(buckets, line.colors[k], run, font);
            target.push_back(bucket);
        }
    }
    std::vector<qsizetype> counts(buckets.size(), 0);
    for (const std::size_t bucket : target)
        ++counts[bucket];
    for (std::size_t b = 0; b < buckets.size(); ++b) {
        buckets[b].indexes.reserve(counts[b]);
        buckets[b].positions.reserve(counts[b]);
    }
    std::size_t g = 0;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i, ++g) {
            Bucket& bucket = buckets[target[g]];
            bucket.indexes.push_back(indexes[i]);
            bucket.positions.push_back(positions[i]);
        }
    }
    return buckets;
}

/// One glyph per character, at the pen positions the grid added up; spaces draw nothing.
std::vector<Bucket> sort_grid(const detail::GridLayout& grid, const LinePieces& line, int index,
                              qreal baseline) {
    QGlyphRun source;
    source.setRawFont(grid.font());
    std::vector<Bucket> buckets;
    // Each piece's bucket and each bucket's size first: the lists are then made at their size.
    std::vector<std::size_t> target;
    std::vector<qsizetype> counts;
    for (std::size_t k = 0; k < line.pieces.size(); ++k) {
        target.push_back(bucket_for(buckets, line.colors[k], source, grid.font()));
        counts.resize(buckets.size());
        const auto [from, to] = line.units[k];
        for (int i = from; i < to; ++i)
            counts[target[k]] += grid.is_space(i) ? 0 : 1;
    }
    for (std::size_t b = 0; b < buckets.size(); ++b) {
        buckets[b].indexes.reserve(counts[b]);
        buckets[b].positions.reserve(counts[b]);
    }
    for (std::size_t k = 0; k < line.pieces.size(); ++k) {
        Bucket& bucket = buckets[target[k]];
        const auto [from, to] = line.units[k];
        for (int i = from; i < to; ++i) {
            if (grid.is_space(i)) continue;
            bucket.indexes.push_back(grid.glyph(i));
            bucket.positions.push_back(QPointF(grid.x_of(index, i), baseline));
        }
    }
    return buckets;
}

} // namespace

struct Paragraph::Layout {
    /// Text of one font needing no shaping, laid out without the text layout; else the text
    /// layout. Exactly one is set.
    std::optional<detail::GridLayout> grid;
    std::optional<QTextLayout> text;
    /// Byte and UTF-16 start of each span, plus the totals at the end.
    std::vector<std::uint64_t> byte_starts;
    std::vector<int> utf16_starts;
    /// The UTF-16 range of each piece.
    std::vector<std::pair<int, int>> piece_units;
    /// Made on first draw, dropped by each layout.
    mutable std::optional<detail::ParagraphGlyphs> glyphs;
    bool right_to_left = false;

    std::size_t span_at_utf16(int position) const {
        const auto after = std::upper_bound(utf16_starts.begin(), utf16_starts.end() - 1, position);
        return static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(after - utf16_starts.begin() - 1, 0));
    }

    // The visual lines, from whichever layout is set.
    int line_count() const { return grid ? grid->line_count() : text->lineCount(); }
    int line_start(int line) const {
        return grid ? grid->line_start(line) : text->lineAt(line).textStart();
    }
    int line_end(int line) const {
        if (grid) return grid->line_end(line);
        const QTextLine visual = text->lineAt(line);
        return visual.textStart() + visual.textLength();
    }
    qreal natural_width(int line) const {
        return grid ? grid->natural_width(line) : text->lineAt(line).naturalTextWidth();
    }
    qreal x_of(int line, int position) const {
        return grid ? grid->x_of(line, position) : text->lineAt(line).cursorToX(position);
    }
    int cursor_at(int line, qreal x) const {
        return grid ? grid->cursor_at(line, x)
                    : text->lineAt(line).xToCursor(x, QTextLine::CursorBetweenCharacters);
    }
};

Paragraph::Paragraph(Spans spans, const ParagraphStyle& style, float wrap_width)
    : spans_(std::move(spans)), style_(style), layout_(std::make_unique<Layout>()) {
    style_.line_height = std::max(1.0f, style_.line_height);
    QString text;
    std::uint64_t bytes = 0;
    int units = 0;
    for (const element::Span& span : *spans_) {
        layout_->byte_starts.push_back(bytes);
        layout_->utf16_starts.push_back(units);
        text += QString::fromStdString(span.text);
        bytes += span.text.size();
        units += utf16_length(span.text);
    }
    layout_->byte_starts.push_back(bytes);
    layout_->utf16_starts.push_back(units);
    const QFont font = font_of(style_);
    if (style_.shaping == Shaping::Simple) layout_->grid = detail::GridLayout::make(text, font);
    if (!layout_->grid) {
        QTextLayout& layout = layout_->text.emplace();
        layout_->right_to_left = has_right_to_left(text);
        layout.setText(text);
        layout.setFont(font);
        layout.setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
    }
    relayout(wrap_width);
}

Paragraph::~Paragraph() = default;

void Paragraph::relayout(float wrap_width) {
    const float line_height = style_.line_height;
    wrap_width_ = wrap_width;
    min_width_ = 0;
    if (layout_->grid) {
        layout_->grid->wrap(std::max(1.0f, wrap_width));
    } else {
        QTextLayout& layout = *layout_->text;
        layout.beginLayout();
        int index = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0f, wrap_width));
            const qreal top = static_cast<qreal>(index) * line_height;
            line.setPosition(QPointF(0, top + (line_height - line.height()) / 2));
            ++index;
        }
        layout.endLayout();
    }
    const int lines = layout_->line_count();
    for (int l = 0; l < lines; ++l) {
        min_width_ = std::max(min_width_, static_cast<float>(layout_->natural_width(l)));
    }
    // An empty row still takes one line.
    line_count_ = std::max<std::size_t>(static_cast<std::size_t>(lines), 1);
    layout_->glyphs.reset();

    pieces_.clear();
    layout_->piece_units.clear();
    const std::vector<int>& starts = layout_->utf16_starts;
    for (int l = 0; l < lines; ++l) {
        const int line_start = layout_->line_start(l);
        const int line_end = layout_->line_end(l);
        // A piece's right edge is the next one's left: each edge is measured once.
        std::optional<std::pair<int, qreal>> edge;
        const auto x_of = [&](int position) {
            if (!edge || edge->first != position)
                edge = std::pair{position, layout_->x_of(l, position)};
            return static_cast<float>(edge->second);
        };
        for (std::size_t s = layout_->span_at_utf16(line_start); s < spans_->size(); ++s) {
            const int from = std::max(starts[s], line_start);
            const int to = std::min(starts[s + 1], line_end);
            if (starts[s] >= line_end) break;
            if (from >= to) continue;
            const float left = x_of(from);
            const float right = x_of(to);
            const std::string& source = (*spans_)[s].text;
            const std::size_t begin = text_position::byte_offset(source, from - starts[s]);
            const std::size_t end = text_position::byte_offset(source, to - starts[s]);
            pieces_.push_back(
                {.span = s,
                 .line = static_cast<std::size_t>(l),
                 .bounds = {std::min(left, right), static_cast<float>(l) * line_height,
                            std::abs(right - left), line_height},
                 .text = source.substr(begin, end - begin)});
            layout_->piece_units.emplace_back(from, to);
        }
    }
}

const detail::ParagraphGlyphs& Paragraph::glyphs() const {
    if (layout_->glyphs) return *layout_->glyphs;
    detail::ParagraphGlyphs& made = layout_->glyphs.emplace();
    for (std::size_t first = 0; first < pieces_.size();) {
        const std::size_t line_index = pieces_[first].line;
        std::size_t end = first;
        std::vector<QColor> colors;
        for (; end < pieces_.size() && pieces_[end].line == line_index; ++end) {
            const element::Span& span = (*spans_)[pieces_[end].span];
            colors.push_back(controls::to_qcolor(span.color.value_or(element::Color::white())));
        }
        const int index = static_cast<int>(line_index);
        const LinePieces line{.line = layout_->text ? layout_->text->lineAt(index) : QTextLine(),
                              .pieces = std::span(pieces_).subspan(first, end - first),
                              .units = std::span(layout_->piece_units).subspan(first, end - first),
                              .colors = colors};
        std::vector<Bucket> buckets;
        if (const std::optional<detail::GridLayout>& grid = layout_->grid) {
            // Where the text layout would put the baseline: the line's text in the middle.
            const qreal top =
                index * style_.line_height + (style_.line_height - grid->line_height()) / 2;
            buckets = sort_grid(*grid, line, index, top + grid->ascent());
        } else {
            buckets = layout_->right_to_left ? sort_by_piece(line) : sort_by_position(line);
        }
        for (Bucket& bucket : buckets) {
            if (bucket.indexes.empty()) continue;
            QGlyphRun run = std::move(bucket.source);
            run.setGlyphIndexes(bucket.indexes);
            run.setPositions(bucket.positions);
            made.runs.push_back(
                {.line = line_index, .color = bucket.color, .glyphs = std::move(run)});
        }
        first = end;
    }
    return made;
}

std::uint64_t Paragraph::byte_offset_of(int position) const {
    const std::vector<int>& starts = layout_->utf16_starts;
    if (spans_->empty() || position >= starts.back()) return layout_->byte_starts.back();
    const std::size_t span = layout_->span_at_utf16(position);
    return layout_->byte_starts[span] +
           text_position::byte_offset((*spans_)[span].text, position - starts[span]);
}

std::optional<std::uint64_t> Paragraph::offset_at(element::Point point) const {
    if (point.y < 0) return std::nullopt;
    const auto index = static_cast<int>(std::floor(point.y / style_.line_height));
    if (index >= layout_->line_count()) return std::nullopt;
    if (point.x < 0 || point.x > layout_->natural_width(index)) return std::nullopt;
    return byte_offset_of(layout_->cursor_at(index, point.x));
}

std::uint64_t Paragraph::line_end_offset(std::size_t line) const {
    if (line >= static_cast<std::size_t>(layout_->line_count())) {
        return layout_->byte_starts.back();
    }
    return byte_offset_of(layout_->line_end(static_cast<int>(line)));
}

bool line_shows(float top, float height, element::Rectangle visible) {
    return top < visible.y + visible.height && top + height > visible.y;
}

} // namespace tarvex_toolkit::canvas
