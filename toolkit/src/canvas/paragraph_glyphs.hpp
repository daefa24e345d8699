#pragma once

#include <QColor>
#include <QGlyphRun>

#include <vector>

namespace tarvex_toolkit::canvas::detail {

/// One visual line's glyphs as the paragraph's layout placed them, relative to the
/// paragraph's top-left corner: one run per colour and font.
struct LineGlyphs {
    struct Run {
        QColor color;
        QGlyphRun glyphs;
    };
    std::vector<Run> runs;
};

} // namespace tarvex_toolkit::canvas::detail
