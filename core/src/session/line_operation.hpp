#pragma once

#include "session/link_target.hpp"
#include "session/styled_line.hpp"
#include "terminal_text/color.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarvex_core::session {

using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;

/// One piece of a `LineOperation::Splice`: its text with its own colours and link.
struct SpliceSegment {
    std::string text{};
    std::optional<LinkTarget> link{};
    std::optional<Color> fg{};
    std::optional<Color> bg{};

    bool operator==(const SpliceSegment&) const = default;
};

/// An edit of a line at byte offsets, queued by scripts for the line being processed and
/// applied in order by the runtime. Offsets are treated as by `styled_line_replace_range`.
struct LineOperation {
    /// Replaces [start, end) by `text` in `style`; start = end inserts.
    struct Insert {
        Style style;
        SharedText text;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        bool operator==(const Insert&) const = default;
    };
    /// Replaces [start, end) by `text` in the style of the line's first span.
    struct Replace {
        SharedText text;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        bool operator==(const Replace&) const = default;
    };
    /// Gives [start, end) `style`.
    struct Highlight {
        Style style;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        bool operator==(const Highlight&) const = default;
    };
    /// Deletes [start, end).
    struct Remove {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        bool operator==(const Remove&) const = default;
    };
    /// Replaces [start, end) by the segments' texts, each with its own colours and link.
    struct Splice {
        std::shared_ptr<const std::vector<SpliceSegment>> segments;
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };

    using Variant = std::variant<Insert, Replace, Highlight, Remove, Splice>;

    template <typename Alternative>
    requires std::is_constructible_v<Variant, Alternative> LineOperation(Alternative alternative)
        : value(std::move(alternative)) {}

    Variant value;
};

/// `line` with `operation` applied, as a new shared line; `line` itself is not changed.
/// Never fails: offsets are clamped onto the text's character boundaries.
[[nodiscard]] SharedLine line_operation_apply(LineOperation operation, const SharedLine& line);

} // namespace tarvex_core::session
