#pragma once

#include "canvas/frame.hpp"
#include "element/geometry.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

namespace tarvex_ui::widgets::terminal_pane {

/// One terminal row laid out as a wrapped paragraph of its spans.
///
/// Positions are byte offsets into the joined span texts (the row's text); Qt's UTF-16
/// positions stay inside. Keeps the span list alive. Needs a running Qt GUI application.
class TerminalParagraph {
public:
    /// A span's piece on one visual line, relative to the paragraph's top-left corner.
    struct Piece {
        std::size_t span = 0;
        std::size_t line = 0;
        tarvex_toolkit::element::Rectangle bounds;
        std::string text;
    };

    TerminalParagraph(terminal_buffer::SpanList spans, const TerminalLook& look, float wrap_width);
    ~TerminalParagraph();
    TerminalParagraph(const TerminalParagraph&) = delete;
    TerminalParagraph& operator=(const TerminalParagraph&) = delete;

    /// Wraps again at `wrap_width`.
    void relayout(float wrap_width);

    const terminal_buffer::SpanList& spans() const { return spans_; }
    std::size_t line_count() const { return line_count_; }
    float height() const { return static_cast<float>(line_count_) * line_height_; }
    float line_height() const { return line_height_; }
    /// The width it was wrapped at.
    float wrap_width() const { return wrap_width_; }
    /// The widest visual line: wrapping at any width from here to `wrap_width` changes nothing.
    float min_width() const { return min_width_; }
    const std::vector<Piece>& pieces() const { return pieces_; }

    /// The byte offset at `point` when it lies on the text; nothing beside or below it.
    std::optional<std::uint64_t> offset_at(tarvex_toolkit::element::Point point) const;
    /// The byte offset at the end of visual line `line` (after its last piece).
    std::uint64_t line_end_offset(std::size_t line) const;

private:
    terminal_buffer::SpanList spans_;
    std::unique_ptr<QTextLayout> layout_;
    /// Byte and UTF-16 start of each span, plus the totals at the end.
    std::vector<std::uint64_t> byte_starts_;
    std::vector<int> utf16_starts_;
    float line_height_ = 0;
    float wrap_width_ = 0;
    float min_width_ = 0;
    std::size_t line_count_ = 0;
    std::vector<Piece> pieces_;

    std::size_t span_at_utf16(int position) const;
    std::uint64_t byte_offset_of(int position) const;
};

/// Whether a visual line from `top`, `height` tall, shows at least partly in `visible`.
[[nodiscard]] bool line_shows(float top, float height, tarvex_toolkit::element::Rectangle visible);

/// Draws the text of every piece of `paragraph` at `origin` whose visual line shows in
/// `visible`, in its span's colour. Clipping is the caller's: a line may stick out.
void draw_paragraph_text(const TerminalParagraph& paragraph, const TerminalLook& look,
                         tarvex_toolkit::canvas::Frame& frame,
                         tarvex_toolkit::element::Point origin,
                         tarvex_toolkit::element::Rectangle visible);

/// The font the terminal is laid out and drawn with.
[[nodiscard]] float terminal_pixel_size(const TerminalLook& look);
/// Width of one character of the terminal font, measured over a hundred "0".
[[nodiscard]] float measure_char_width(const TerminalLook& look);

} // namespace tarvex_ui::widgets::terminal_pane
