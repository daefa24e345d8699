#pragma once

#include "session/link_target.hpp"
#include "terminal_text/color.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session {

using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::Style;

/// A colour run of a line: [start, end) in bytes of the line's text.
struct StyleSpan {
    Style style;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const StyleSpan&) const = default;
};

/// A link run of a line: [start, end) in bytes of the line's text.
struct LinkSpan {
    LinkTarget target;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const LinkSpan&) const = default;
};

/// One line of terminal text with its colour and link runs. Offsets are byte offsets into
/// `text`, on character boundaries; spans and links are sorted by start and never overlap.
/// A line is built once and then shared read-only (`SharedLine`) by the runtime, the session
/// log and the GUI; every operation below makes a new line and leaves its inputs alone.
struct StyledLine {
    /// Valid UTF-8, without any line ending.
    std::string text{};
    std::vector<StyleSpan> spans{};
    std::vector<LinkSpan> links{};
    /// The line as received, escape sequences included and CR/LF excluded, with invalid
    /// UTF-8 replaced; only while raw capture is on.
    std::optional<std::string> raw{};

    bool operator==(const StyledLine&) const = default;
};

using SharedLine = std::shared_ptr<const StyledLine>;

/// A line of `text` in foreground `fg` on the default background, as one span. Control
/// characters (below U+0020 except TAB, and U+007F to U+009F) are removed and invalid UTF-8
/// is replaced by U+FFFD.
[[nodiscard]] StyledLine styled_line_from_text(std::string_view text, Color fg);

/// `first` followed by `second`; the second line's runs are shifted behind the first text.
/// `raw` is kept when either line has one.
[[nodiscard]] StyledLine styled_line_concat(const StyledLine& first, const StyledLine& second);

/// `line` with bytes [start, end) replaced by `text` in `style`. Offsets past the end are
/// clamped, an offset inside a character moves back to that character's start, and an
/// `end` below `start` makes the range empty. The new text gets no link.
[[nodiscard]] StyledLine styled_line_replace_range(const StyledLine& line, std::uint64_t start,
                                                   std::uint64_t end, std::string_view text,
                                                   const Style& style);

/// `line` with bytes [start, end) in `style`; offsets are treated as for
/// `styled_line_replace_range`, and an empty range changes nothing.
[[nodiscard]] StyledLine styled_line_restyle(const StyledLine& line, std::uint64_t start,
                                             std::uint64_t end, const Style& style);

} // namespace tarvex_core::session
