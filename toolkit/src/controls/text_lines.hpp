#pragma once

#include "element/node.hpp"

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

class QTextLayout;

namespace tarvex_toolkit::controls {

/// `content` with its line breaks (LF, CR LF) as Unicode line separators, the only breaks
/// QTextLayout starts new lines at.
QString displayed_text(const std::string& content);

/// How a paragraph's lines are laid out.
struct LineShape {
    element::Alignment align_x = element::Alignment::Start;
    element::Wrapping wrapping = element::Wrapping::Word;
    /// Each line sits centred in a box of this height.
    qreal line_height = 1;
    /// A line taller than `line_height` (a larger span) gets a box of its own height.
    bool grow_to_fit = false;
};

/// The lines of a paragraph laid out for one width.
struct TextLines {
    /// The width laid out for; negative: unbounded.
    qreal width = -1;
    /// At least one line box, even for empty text.
    qreal height = 0;
    qreal natural_width = 0;
};

/// The natural size of unbounded lines in whole pixels, rounded up.
QSize natural_size(const TextLines& lines);
/// The height of the lines in whole pixels, rounded up.
int whole_height(const TextLines& lines);

/// Lays out the text and formats already set on `layout` for `width` (negative: unbounded,
/// which never wraps).
TextLines lay_out_lines(QTextLayout& layout, qreal width, const LineShape& shape);

/// The laid-out lines of a paragraph, for the last bounded width and for no bound, so that a
/// size hint does not undo the layout a paint needs. Lays out again only when asked for
/// another width or after `forget`.
class LineCache {
public:
    /// The lines for `width`; `prepare` sets the text, font and formats on `layout` first when
    /// a new layout is needed.
    template <typename Prepare>
    const TextLines& lay_out(QTextLayout& layout, qreal width, const LineShape& shape,
                             Prepare prepare) {
        const bool unbounded = width < 0;
        std::optional<TextLines>& cached = unbounded ? natural_ : bounded_;
        if (cached && cached->width == width) return *cached;
        // Start-aligned lines that fit unbroken are drawn the same whatever the bound: the
        // unbounded layout serves, so a new text costs one layout, not two.
        if (!unbounded && holds_natural_ && natural_ &&
            shape.align_x == element::Alignment::Start && natural_->natural_width <= width) {
            bounded_ = TextLines{.width = width,
                                 .height = natural_->height,
                                 .natural_width = natural_->natural_width};
            return *bounded_;
        }
        prepare(layout);
        cached = lay_out_lines(layout, width, shape);
        holds_natural_ = unbounded;
        // The layout now holds the unbounded lines: the bounded ones must be laid out again.
        if (unbounded) bounded_.reset();
        return *cached;
    }
    void forget() {
        bounded_.reset();
        natural_.reset();
        holds_natural_ = false;
    }

private:
    std::optional<TextLines> bounded_;
    std::optional<TextLines> natural_;
    /// The layout's lines are the unbounded ones.
    bool holds_natural_ = false;
};

} // namespace tarvex_toolkit::controls
