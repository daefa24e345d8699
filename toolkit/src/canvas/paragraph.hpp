#pragma once

#include "canvas/paragraph_style.hpp"
#include "element/geometry.hpp"
#include "element/node.hpp"
#include "element/style.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvex_toolkit::canvas {

namespace detail {
struct LineGlyphs;
}

/// Spans laid out as one wrapped paragraph, kept across frames by a canvas program that lays
/// text out itself (a terminal's rows). `Frame::fill_paragraph` draws the very glyphs laid out
/// here, so the text is shaped once.
///
/// Wrapping takes one pass over the text; each visual line's pieces and glyphs are made when
/// that line is first asked for, so a frame costs the lines it shows, however long the text.
///
/// Positions are byte offsets into the joined span texts; Qt's UTF-16 positions stay inside.
/// Keeps the span list alive. Made, used and dropped on the GUI thread, with a running Qt GUI
/// application.
class Paragraph {
public:
    using Spans = ParagraphSpans;

    using Piece = ParagraphPiece;
    using LineRange = ParagraphLines;

    Paragraph(Spans spans, const ParagraphStyle& style, float wrap_width);
    ~Paragraph();
    Paragraph(const Paragraph&) = delete;
    Paragraph& operator=(const Paragraph&) = delete;

    /// Wraps again at `wrap_width`.
    void relayout(float wrap_width);
    /// Takes `spans` over the very same text (the same text cut elsewhere, as a selection
    /// cuts it): the lines stay, only their pieces and colours are made anew.
    void set_spans(Spans spans);

    const Spans& spans() const { return spans_; }
    const ParagraphStyle& style() const { return style_; }
    std::size_t line_count() const { return line_count_; }
    float height() const { return static_cast<float>(line_count_) * style_.line_height; }
    float line_height() const { return style_.line_height; }
    /// The width it was wrapped at.
    float wrap_width() const { return wrap_width_; }
    /// The widest visual line: wrapping at any width from here to `wrap_width` changes nothing.
    float min_width() const { return min_width_; }
    /// The pieces of visual line `line` in text order; none past the last line. Valid until
    /// the next layout or change of spans, or until 1,024 other lines have been asked for.
    std::span<const Piece> line_pieces(std::size_t line) const;
    /// The visual lines that show at least partly in `visible` (as `line_shows` says), the
    /// paragraph's top at `top`.
    [[nodiscard]] LineRange lines_showing(float top, element::Rectangle visible) const;

    /// The byte offset at `point` when it lies on the text; nothing beside or below it.
    std::optional<std::uint64_t> offset_at(element::Point point) const;
    /// The byte offset at the end of visual line `line` (after its last piece).
    std::uint64_t line_end_offset(std::size_t line) const;

    /// The laid-out glyphs of visual line `line`, grouped for drawing; none past the last
    /// line. Valid until the next layout or change of spans, or until 1,024 other lines have
    /// been asked for.
    const detail::LineGlyphs& line_glyphs(std::size_t line) const;
    /// The same glyphs, shared: a recorded frame keeps them past the next layout.
    std::shared_ptr<const detail::LineGlyphs> shared_line_glyphs(std::size_t line) const;

private:
    struct Layout;

    std::uint64_t byte_offset_of(int position) const;

    Spans spans_;
    ParagraphStyle style_;
    std::unique_ptr<Layout> layout_;
    float wrap_width_ = 0;
    float min_width_ = 0;
    std::size_t line_count_ = 0;
};

/// Whether a visual line from `top`, `height` tall, shows at least partly in `visible`.
[[nodiscard]] bool line_shows(float top, float height, element::Rectangle visible);

/// The width of one character of `style`'s face, averaged over a hundred "0": the column of a
/// character grid. Needs a running Qt GUI application.
[[nodiscard]] float character_width(const ParagraphStyle& style);

} // namespace tarvex_toolkit::canvas
