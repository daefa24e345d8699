#pragma once

#include <QList>
#include <QRawFont>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

class QFont;

namespace tarvex_toolkit::canvas::detail {

/// Text whose every character is one glyph of one font, laid out by adding up advances and
/// wrapped where the text layout would wrap it: what a terminal row nearly always is, without
/// the text layout's cost. Text that needs shaping, right-to-left order or a fallback font is
/// refused, and left to the text layout.
///
/// Positions are UTF-16 indexes into the text, which is one unit per character here.
class GridLayout {
public:
    /// Nothing when some character of `text` is not drawn as one glyph of `font` alone.
    [[nodiscard]] static std::optional<GridLayout> make(const QString& text, const QFont& font);

    /// Breaks the text into lines no wider than `width` where it can, as the text layout does:
    /// where Unicode allows a line break, or anywhere inside a first word too wide for a line.
    /// White space at a line's end hangs past it. Unlike the text layout, a line is measured by
    /// its advances alone, as cells of a grid: a glyph's ink reaching past its advance (the
    /// tail of a "w") does not push it onto the next line.
    void wrap(qreal width);

    int line_count() const { return static_cast<int>(line_starts_.size()) - 1; }
    int line_start(int line) const { return line_starts_[static_cast<std::size_t>(line)]; }
    /// Where the next line starts: after the line's hanging white space.
    int line_end(int line) const { return line_starts_[static_cast<std::size_t>(line) + 1]; }
    /// The width of the line's text without its hanging white space.
    qreal natural_width(int line) const;
    /// The pen position at `position` on `line`, hanging white space kept inside `width`.
    qreal x_of(int line, int position) const;
    /// The position nearest `x` on `line`, between two characters.
    int cursor_at(int line, qreal x) const;

    const QRawFont& font() const { return font_; }
    qreal ascent() const { return font_.ascent(); }
    /// The height of a line of text, as the text layout rounds it.
    qreal line_height() const;
    quint32 glyph(int position) const { return glyphs_[position]; }
    /// A space: it hangs past a line's end and draws nothing.
    bool is_space(int position) const { return text_[position] == QLatin1Char(' '); }

private:
    enum class Breaking { AtWords, Anywhere };
    struct LineEnd {
        /// Where the next line starts.
        int next = 0;
        /// Where the line's text ends, hanging white space left out.
        int content = 0;
    };

    GridLayout() = default;
    LineEnd line_from(int start, const std::vector<bool>& breaks, Breaking breaking) const;
    /// Whether the text from `start` to `end` is wider than the lines.
    bool overflows(int start, int end) const { return pen_[end] - pen_[start] > width_; }

    /// Where a line may start, ahead of `position`: after white space, as Unicode says.
    std::vector<bool> break_opportunities() const;

    QString text_;
    QRawFont font_;
    QList<quint32> glyphs_;
    /// Pen position before each character and at the end, in 64ths of a pixel as the text
    /// layout adds them, so both put each glyph at the very same place.
    std::vector<qint64> pen_;
    /// The width lines are wrapped at, in 64ths of a pixel.
    qint64 width_ = std::numeric_limits<qint64>::max();
    /// Where a line may start, once some line overflowed.
    std::vector<bool> breaks_;
    /// Each line's first position, then the text's length.
    std::vector<int> line_starts_;
    /// Where each line's text ends, hanging white space left out.
    std::vector<int> content_ends_;
};

} // namespace tarvex_toolkit::canvas::detail
