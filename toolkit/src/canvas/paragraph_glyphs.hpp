#pragma once

#include <QColor>
#include <QGlyphRun>

#include <cstddef>
#include <vector>

namespace tarvex_toolkit::canvas::detail {

/// A paragraph's glyphs as its layout placed them, relative to its top-left corner: one run
/// per visual line, colour and font, lines in order.
struct ParagraphGlyphs {
    struct Run {
        std::size_t line = 0;
        QColor color;
        QGlyphRun glyphs;
    };
    std::vector<Run> runs;
};

} // namespace tarvex_toolkit::canvas::detail
