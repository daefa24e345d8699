#include "canvas/paragraph.hpp"

#include "canvas/grid_layout.hpp"
#include "canvas/paragraph_glyphs.hpp"
#include "controls/painting.hpp"
#include "text_position/utf16_position.hpp"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <span>

namespace tarvex_toolkit::canvas {

namespace {

/// Visual lines that keep their pieces and glyphs at most: paging through a row of megabytes
/// keeps those of the last lines asked for, not of every line passed on the way.
constexpr std::size_t kMadeLinesKept = 1024;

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
    /// A place in the text, in UTF-16 units and in bytes, with the span it lies in.
    struct Position {
        int utf16 = 0;
        std::uint64_t byte = 0;
        std::size_t span = 0;
    };
    /// A visual line's pieces with their UTF-16 ranges, and its glyphs: made on first use.
    struct LineParts {
        bool made = false;
        std::vector<Paragraph::Piece> pieces;
        std::vector<std::pair<int, int>> units;
        std::shared_ptr<const detail::LineGlyphs> glyphs;
    };

    /// Text of one font needing no shaping, laid out without the text layout; else the text
    /// layout. Exactly one is set.
    std::optional<detail::GridLayout> grid;
    std::optional<QTextLayout> text;
    /// Byte and UTF-16 start of each span, plus the totals at the end.
    std::vector<std::uint64_t> byte_starts;
    std::vector<int> utf16_starts;
    /// Where each visual line starts.
    std::vector<Position> line_starts;
    /// Each visual line's pieces and glyphs, made when first asked for; reset by each layout
    /// and change of spans.
    mutable std::vector<LineParts> lines;
    /// The lines made, oldest first; past `kMadeLinesKept` the oldest gives its parts back.
    mutable std::deque<std::size_t> made_order;
    bool right_to_left = false;

    void measure_spans(const std::vector<element::Span>& spans) {
        byte_starts.clear();
        utf16_starts.clear();
        std::uint64_t bytes = 0;
        int units = 0;
        for (const element::Span& span : spans) {
            byte_starts.push_back(bytes);
            utf16_starts.push_back(units);
            bytes += span.text.size();
            units += utf16_length(span.text);
        }
        byte_starts.push_back(bytes);
        utf16_starts.push_back(units);
    }

    std::size_t span_at_utf16(int position) const {
        const auto after = std::upper_bound(utf16_starts.begin(), utf16_starts.end() - 1, position);
        return static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(after - utf16_starts.begin() - 1, 0));
    }

    /// `position`, walked to from `from` at or before it: whole spans are stepped over, so
    /// only the text of the span it lands in is read, from `from` on.
    Position advance(const std::vector<element::Span>& spans, Position from, int position) const {
        const std::size_t span = span_at_utf16(position);
        if (span != from.span) from = {utf16_starts[span], byte_starts[span], span};
        if (spans.empty()) return from;
        const std::string_view source = spans[span].text;
        const std::uint64_t inside = from.byte - byte_starts[span];
        return {position,
                from.byte +
                    text_position::byte_offset(source.substr(inside),
                                               static_cast<std::size_t>(position - from.utf16)),
                span};
    }

    /// `position` from the start of the visual line it lies on.
    Position position_at(const std::vector<element::Span>& spans, int position) const {
        const auto after =
            std::upper_bound(line_starts.begin(), line_starts.end(), position,
                             [](int at, const Position& start) { return at < start.utf16; });
        if (after == line_starts.begin()) return advance(spans, {}, position);
        return advance(spans, *(after - 1), position);
    }

    /// Finds each visual line's start, in one walk through the text.
    void find_line_starts(const std::vector<element::Span>& spans) {
        line_starts.clear();
        Position at;
        for (int l = 0; l < line_count(); ++l) {
            at = advance(spans, at, line_start(l));
            line_starts.push_back(at);
        }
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
    for (const element::Span& span : *spans_) {
        text += QString::fromStdString(span.text);
    }
    layout_->measure_spans(*spans_);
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
    layout_->find_line_starts(*spans_);
    layout_->lines.assign(static_cast<std::size_t>(lines), {});
    layout_->made_order.clear();
}

void Paragraph::set_spans(Spans spans) {
    spans_ = std::move(spans);
    [[maybe_unused]] const std::uint64_t bytes = layout_->byte_starts.back();
    [[maybe_unused]] const int units = layout_->utf16_starts.back();
    layout_->measure_spans(*spans_);
    assert(layout_->byte_starts.back() == bytes && layout_->utf16_starts.back() == units);
    for (Layout::Position& start : layout_->line_starts) {
        start.span = layout_->span_at_utf16(start.utf16);
    }
    layout_->lines.assign(layout_->lines.size(), {});
    layout_->made_order.clear();
}

std::span<const Paragraph::Piece> Paragraph::line_pieces(std::size_t line) const {
    if (line >= layout_->lines.size()) return {};
    Layout::LineParts& parts = layout_->lines[line];
    if (parts.made) return parts.pieces;
    parts.made = true;
    // A caller holds one line's pieces at a time, and a frame asks for far fewer lines.
    std::deque<std::size_t>& order = layout_->made_order;
    order.push_back(line);
    if (order.size() > kMadeLinesKept) {
        layout_->lines[order.front()] = {};
        order.pop_front();
    }
    const auto l = static_cast<int>(line);
    const float line_height = style_.line_height;
    const std::vector<int>& starts = layout_->utf16_starts;
    const Layout::Position& start = layout_->line_starts[line];
    const int line_end = layout_->line_end(l);
    // A piece's right edge is the next one's left: each edge is measured once.
    std::optional<std::pair<int, qreal>> edge;
    const auto x_of = [&](int position) {
        if (!edge || edge->first != position)
            edge = std::pair{position, layout_->x_of(l, position)};
        return static_cast<float>(edge->second);
    };
    for (std::size_t s = start.span; s < spans_->size(); ++s) {
        const int from = std::max(starts[s], start.utf16);
        const int to = std::min(starts[s + 1], line_end);
        if (starts[s] >= line_end) break;
        if (from >= to) continue;
        const float left = x_of(from);
        const float right = x_of(to);
        const std::string_view source = (*spans_)[s].text;
        // The line's first piece starts where the line does; any other at its span's start.
        const std::size_t begin =
            from == start.utf16 ? static_cast<std::size_t>(start.byte - layout_->byte_starts[s])
                                : 0;
        const std::size_t end =
            begin +
            text_position::byte_offset(source.substr(begin), static_cast<std::size_t>(to - from));
        parts.pieces.push_back(
            {.span = s,
             .line = line,
             .bounds = {std::min(left, right), static_cast<float>(l) * line_height,
                        std::abs(right - left), line_height},
             .text = source.substr(begin, end - begin)});
        parts.units.emplace_back(from, to);
    }
    return parts.pieces;
}

Paragraph::LineRange Paragraph::lines_showing(float top, element::Rectangle visible) const {
    const float line_height = style_.line_height;
    const auto shows = [&](std::size_t line) {
        return line_shows(top + static_cast<float>(line) * line_height, line_height, visible);
    };
    // A line to spare either side of the arithmetic: each line is then asked as drawing asks.
    const auto clamp = [&](double line) {
        if (std::isnan(line)) return std::size_t{0};
        return static_cast<std::size_t>(std::clamp(line, 0.0, static_cast<double>(line_count_)));
    };
    const double above = (static_cast<double>(visible.y) - top) / line_height;
    const double below = above + static_cast<double>(visible.height) / line_height;
    LineRange range{clamp(std::floor(above) - 1), clamp(std::ceil(below) + 1)};
    while (range.first < range.end && !shows(range.first))
        ++range.first;
    while (range.end > range.first && !shows(range.end - 1))
        --range.end;
    return range;
}

const detail::LineGlyphs& Paragraph::line_glyphs(std::size_t line) const {
    // Held by the layout, or for a line past the last by the empty one: valid past the call.
    return *shared_line_glyphs(line);
}

std::shared_ptr<const detail::LineGlyphs> Paragraph::shared_line_glyphs(std::size_t line) const {
    static const auto kNone = std::make_shared<const detail::LineGlyphs>();
    if (line >= layout_->lines.size()) return kNone;
    const std::span<const Piece> pieces = line_pieces(line);
    Layout::LineParts& parts = layout_->lines[line];
    if (parts.glyphs) return parts.glyphs;
    auto made = std::make_shared<detail::LineGlyphs>();
    std::vector<QColor> colors;
    for (const Piece& piece : pieces) {
        const element::Span& span = (*spans_)[piece.span];
        colors.push_back(controls::to_qcolor(span.color.value_or(element::Color::white())));
    }
    const int index = static_cast<int>(line);
    const LinePieces on_line{.line = layout_->text ? layout_->text->lineAt(index) : QTextLine(),
                             .pieces = pieces,
                             .units = parts.units,
                             .colors = colors};
    std::vector<Bucket> buckets;
    if (const std::optional<detail::GridLayout>& grid = layout_->grid) {
        // Where the text layout would put the baseline: the line's text in the middle.
        const qreal top =
            index * style_.line_height + (style_.line_height - grid->line_height()) / 2;
        buckets = sort_grid(*grid, on_line, index, top + grid->ascent());
    } else {
        buckets = layout_->right_to_left ? sort_by_piece(on_line) : sort_by_position(on_line);
    }
    for (Bucket& bucket : buckets) {
        if (bucket.indexes.empty()) continue;
        QGlyphRun run = std::move(bucket.source);
        run.setGlyphIndexes(bucket.indexes);
        run.setPositions(bucket.positions);
        made->runs.push_back({.color = bucket.color, .glyphs = std::move(run)});
    }
    parts.glyphs = made;
    return parts.glyphs;
}

std::uint64_t Paragraph::byte_offset_of(int position) const {
    if (spans_->empty() || position >= layout_->utf16_starts.back()) {
        return layout_->byte_starts.back();
    }
    return layout_->position_at(*spans_, position).byte;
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

float character_width(const ParagraphStyle& style) {
    constexpr int kSample = 100;
    const QFontMetricsF metrics(controls::font_for(QFont(), style.font, style.size));
    return static_cast<float>(metrics.horizontalAdvance(QString(kSample, QLatin1Char('0'))) /
                              kSample);
}

bool line_shows(float top, float height, element::Rectangle visible) {
    return top < visible.y + visible.height && top + height > visible.y;
}

} // namespace tarvex_toolkit::canvas
