#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace tarvex_ui::terminal_buffer {

/// A place in a terminal buffer: a row index (stable for the row's life) and a byte offset
/// into that row's text. Orders by row, then offset.
struct TextPosition {
    std::uint64_t row = 0;
    std::uint64_t offset = 0;
    auto operator<=>(const TextPosition&) const = default;
};

/// The selection of one session pane, shared by every view of that pane.
struct TerminalSelection {
    struct None {
        bool operator==(const None&) const = default;
    };
    /// A drag is under way: `start` <= `end` are `anchor` and the latest position in order.
    struct Selecting {
        TextPosition anchor;
        TextPosition start;
        TextPosition end;
        bool operator==(const Selecting&) const = default;
    };
    struct Selected {
        TextPosition start;
        TextPosition end;
        bool operator==(const Selected&) const = default;
    };

    std::variant<None, Selecting, Selected> state = None{};

    bool operator==(const TerminalSelection&) const = default;
};

/// Start and end of the selection in order, or nothing when none is made.
[[nodiscard]] std::optional<std::pair<TextPosition, TextPosition>>
selection_bounds(const TerminalSelection& selection);

/// A drag from `anchor` to `to`: the selection becomes selecting with the two in order.
void extend_selection(TerminalSelection& selection, TextPosition anchor, TextPosition to);

[[nodiscard]] inline bool is_selecting(const TerminalSelection& selection) {
    return std::holds_alternative<TerminalSelection::Selecting>(selection.state);
}

} // namespace tarvex_ui::terminal_buffer
