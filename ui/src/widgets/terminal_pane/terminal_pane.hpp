#pragma once

#include "canvas/erased_program.hpp"
#include "canvas/event.hpp"
#include "canvas/frame.hpp"
#include "element/geometry.hpp"
#include "keyboard/key.hpp"
#include "session/link_target.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "terminal_buffer/terminal_selection.hpp"
#include "widgets/terminal_pane/paragraph.hpp"
#include "widgets/terminal_pane/row_spans.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::widgets::terminal_pane {

/// What a click on linked terminal text hands on, with the modifiers held at the time.
struct TerminalLinkClick {
    tarvex_core::session::LinkTarget link;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool operator==(const TerminalLinkClick&) const = default;
};

/// One laid-out part of a row: the whole of a short row, or one section of a long one.
struct RowPart {
    /// The section of the row it is, and where its text starts in the row's.
    std::size_t section = 0;
    std::uint64_t byte_start = 0;
    /// The row's display line it starts on.
    std::uint64_t first_line = 0;
    /// Byte range of the selection within this part; the end is the largest value when the
    /// selection goes on past the part.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selected{};
    /// Indices into the spans the paragraph was built from that lie inside the selection.
    std::vector<std::size_t> selected_spans{};
    SpanList base_spans{};
    /// The base spans cut at the selection; only for a part with a partial selection.
    SpanList split_spans{};
    std::shared_ptr<TerminalParagraph> paragraph{};
    std::uint64_t generation = 0;
    float width = 0;
};

/// One laid-out row of a pane.
struct RowLayout {
    /// The parts laid out, in text order: the whole of a short row; of a long row, the
    /// sections that show, and the others not.
    std::vector<RowPart> parts{};
    /// Display lines of the whole row; a long row's sections not laid out at this width yet
    /// count as estimated.
    std::uint64_t line_count = 1;
    /// The row's index in the buffer, and the length of its text.
    std::uint64_t index = 0;
    std::uint64_t text_bytes = 0;
    float line_height = 1;

    float height() const { return static_cast<float>(line_count) * line_height; }
};

/// How many long rows out of view a pane keeps laid out, and of each how many sections.
inline constexpr std::size_t kSpareRows = 4;
inline constexpr std::size_t kSpareSections = 4;

/// What a pane keeps between frames: the last layout and the pointer and key state.
struct TerminalPaneState {
    /// (appearance generation, width of one character).
    std::optional<std::pair<std::uint64_t, float>> char_width;
    /// Where the left button went down, while it stays on that position.
    std::optional<terminal_buffer::TextPosition> pressed;
    /// The last layout, bottom row first.
    std::vector<RowLayout> rows;
    /// Long rows that went out of view lately, shown last first: scrolling back to them takes
    /// their layout instead of laying out their megabyte again.
    std::vector<RowLayout> spare;
    std::uint64_t bottom_index = 0;
    /// Display lines of the bottom row under the pane's bottom edge, wholly or in part.
    std::uint64_t lines_below = 0;
    /// A scrolled view's `lines_below` as asked, moved with its text where the section of a
    /// long row holding that line was laid out for the first time and took other than its
    /// estimated lines.
    std::uint64_t anchor_lines_below = 0;
    /// A scrolled view that reached the oldest row with room to spare shows the oldest rows
    /// from its top instead, going on past its anchor until it is full.
    bool from_top = false;
    /// How far the bottom row reaches below the pane's bottom edge (negative: the rows end
    /// above it, only `from_top`).
    float overhang = 0;
    tarvex_toolkit::keyboard::Modifiers modifiers;
    /// The last left press fell inside this pane, so Ctrl+C copies here.
    bool focused = false;
};

/// One view of a pane's buffer, newest row at the bottom: the live view, or a scrollback
/// view frozen with row `anchor` at the bottom, its last `lines_below` display lines under the
/// bottom edge. Borrows everything for one call.
struct TerminalPane {
    bool scrolled = false;
    std::uint64_t anchor = 0;
    std::uint64_t lines_below = 0;
    const terminal_buffer::TerminalBuffer& buffer;
    terminal_buffer::TerminalSelection& selection;
    const TerminalLook& look;
    /// Clicks on links are reported.
    bool links = false;
};

/// What an event did to a pane.
struct PaneOutcome {
    std::optional<TerminalLinkClick> link{};
    /// Text for the clipboard.
    std::optional<std::string> copy{};
    bool capture = false;
    bool redraw = false;
    bool relayout = false;
};

/// Lays out the rows that fit in `max` from the bottom up, reusing the paragraphs of rows
/// that did not change and the span lists of `spans`; returns the pane's size. A scrolled view
/// that runs out of rows at the oldest one before it is full shows the oldest row from its top
/// instead, going on below it, so no blank space shows above the start of the buffer.
tarvex_toolkit::element::Size terminal_pane_layout(const TerminalPane& pane,
                                                   TerminalPaneState& state, RowSpans& spans,
                                                   tarvex_toolkit::element::Size max);

/// Display lines of kept row `index` at the pane's wrap width: exact where the last layout
/// (or a spare row) holds the row, otherwise estimated from its text's length at one character
/// width a byte. At least 1.
[[nodiscard]] std::uint64_t terminal_pane_row_lines(const TerminalPane& pane,
                                                    TerminalPaneState& state, const RowSpans& spans,
                                                    float max_width, std::uint64_t index);

/// Display lines a row of `text_bytes` bytes takes at the pane's wrap width, at one character
/// width a byte; at least 1. The text is not laid out.
[[nodiscard]] std::uint64_t terminal_pane_estimated_lines(const TerminalLook& look,
                                                          TerminalPaneState& state, float max_width,
                                                          std::size_t text_bytes);

/// The (row, byte offset) under `point`, relative to the pane's top-left corner, by the
/// last layout. Left of a row gives its start, right of a visual line that line's end.
[[nodiscard]] std::optional<terminal_buffer::TextPosition>
terminal_pane_hit_test(const TerminalPaneState& state, float pane_height,
                       tarvex_toolkit::element::Point point);

/// Selection, link clicks and Ctrl+C for a pane at `bounds`; `cursor` is in the same
/// coordinates.
PaneOutcome terminal_pane_update(const TerminalPane& pane, TerminalPaneState& state,
                                 const tarvex_toolkit::canvas::Event& event,
                                 tarvex_toolkit::element::Rectangle bounds,
                                 std::optional<tarvex_toolkit::element::Point> cursor);

/// The link under `cursor`; nothing outside the pane, between links, or when the pane does
/// not report links.
[[nodiscard]] std::optional<tarvex_core::session::LinkTarget>
terminal_pane_link_at(const TerminalPane& pane, const TerminalPaneState& state,
                      tarvex_toolkit::element::Rectangle bounds,
                      std::optional<tarvex_toolkit::element::Point> cursor);

/// The pointer over the pane: a hand over a link, a text cursor over rows, else none.
[[nodiscard]] tarvex_toolkit::canvas::Cursor
terminal_pane_cursor(const TerminalPane& pane, const TerminalPaneState& state,
                     tarvex_toolkit::element::Rectangle bounds,
                     std::optional<tarvex_toolkit::element::Point> cursor);

/// Highlights, link underlines, the selection, then the text of the last layout, clipped
/// to `bounds` within `viewport`; a row partly outside shows its inside part.
void terminal_pane_draw(const TerminalPane& pane, const TerminalPaneState& state,
                        tarvex_toolkit::canvas::Frame& frame,
                        tarvex_toolkit::element::Rectangle bounds,
                        tarvex_toolkit::element::Rectangle viewport);

} // namespace tarvex_ui::widgets::terminal_pane
