#pragma once

#include "element/geometry.hpp"
#include "element/style.hpp"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvex_toolkit::element {
struct Span;
}

namespace tarvex_toolkit::canvas {

/// How far text is shaped.
enum class Shaping {
    /// Ligatures and every other feature of the font.
    Full,
    /// Scripts that need no shaping (Latin, Greek, Cyrillic, ...) get one glyph per character,
    /// as a character grid wants: no ligature merges two characters of a drawing. Scripts that
    /// need shaping still get it.
    Simple,
};

/// What a paragraph's text is laid out and drawn in.
struct ParagraphStyle {
    element::Font font;
    /// Pixel size of the face.
    float size = 14;
    /// Height of one visual line; each line's text sits in the middle of it.
    float line_height = 18;
    Shaping shaping = Shaping::Full;
    bool operator==(const ParagraphStyle&) const = default;
};

/// A paragraph's spans, shared and never changed once made.
using ParagraphSpans = std::shared_ptr<const std::vector<element::Span>>;

/// A span's piece on one visual line, relative to the paragraph's top-left corner. The text
/// views the span's, valid while the spans live.
struct ParagraphPiece {
    std::size_t span = 0;
    std::size_t line = 0;
    element::Rectangle bounds;
    std::string_view text;
};

/// Visual lines from `first` up to, not including, `end`.
struct ParagraphLines {
    std::size_t first = 0;
    std::size_t end = 0;
    bool operator==(const ParagraphLines&) const = default;
};

} // namespace tarvex_toolkit::canvas
