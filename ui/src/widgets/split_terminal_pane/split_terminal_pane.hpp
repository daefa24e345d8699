#pragma once

#include "canvas/program.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "terminal_buffer/terminal_selection.hpp"
#include "widgets/split_terminal_pane/link_tip.hpp"
#include "widgets/split_terminal_pane/split_scrollbar.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"
#include "widgets/terminal_pane/terminal_pane.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_ui::widgets::split_terminal_pane {

using terminal_pane::TerminalLinkClick;

/// Height of the live strip under a scrolled-back view.
inline constexpr float kLiveStripHeight = 200;

/// What one session pane's terminal shows: its buffer and selection (owned by the session
/// record, shared with this view) and the look. Lives for one call.
struct SplitPaneInput {
    std::shared_ptr<terminal_buffer::TerminalBuffer> buffer;
    std::shared_ptr<terminal_buffer::TerminalSelection> selection;
    terminal_pane::TerminalLook look;
    /// Clicks on links are reported.
    bool links = false;
    /// Page Down presses less Page Up presses so far; the pane scrolls a page for each one
    /// it has not seen yet.
    std::int64_t pages = 0;
};

/// Display lines of the kept rows as the scrollbar counts them: estimated from each row's
/// length at the views' width, brought up to date as rows come and go.
struct RowLineEstimates {
    /// Index of the row the first estimate is for.
    std::uint64_t first = 0;
    std::deque<std::uint64_t> lines{};
    std::uint64_t sum = 0;
    float width = -1;
    std::uint64_t generation = 0;
};

/// The scroll position and both views' state, kept by the widget across rebuilds. While
/// `split` is false one live view fills the pane; scrolling back freezes a scrollback view
/// at `anchor` above a live strip that keeps following the newest rows. Scrolling goes by
/// display rows: the anchor is a row and how many of its display lines lie under the
/// scrollback view's bottom edge, so every line of a row taller than the pane can be reached.
struct SplitState {
    /// Frame time of the last auto-scroll step.
    std::optional<std::chrono::steady_clock::time_point> last_autoscroll;
    float visible_rows = 0;
    /// Row shown at the bottom of the scrollback view.
    float anchor = 0;
    /// Display lines of the anchor row under the scrollback view's bottom edge.
    std::uint64_t anchor_lines_below = 0;
    /// Part of a row carried between auto-scroll steps.
    float fraction = 0;
    bool split = false;
    /// At the last layout as one live view, every kept row was in it: then nothing splits the
    /// pane, or its rows would show in both views.
    bool every_row_fits = false;
    /// `pages` of the input last laid out; none until the first layout, so a new widget
    /// does not replay presses made before it existed.
    std::optional<std::int64_t> pages_seen;

    terminal_pane::TerminalPaneState scrollback;
    terminal_pane::TerminalPaneState live;
    /// The rows' span lists, shared by both views.
    terminal_pane::RowSpans spans;
    ScrollbarState scrollbar;
    /// The target of the link under the resting pointer, shown beside it.
    std::optional<LinkTip> tip;
    RowLineEstimates estimates;
    /// Geometry of the last layout, relative to the widget.
    tarvex_toolkit::element::Size size;
    tarvex_toolkit::element::Rectangle scrollback_bounds;
    tarvex_toolkit::element::Rectangle live_bounds;
    bool laid_out = false;
};

/// What an event did to the widget.
struct SplitOutcome {
    std::optional<TerminalLinkClick> link{};
    std::optional<std::string> copy{};
    bool capture = false;
    bool redraw = false;
    /// Auto-scrolling goes on: call again at the next frame.
    bool next_frame = false;
};

/// The scrollbar of the current state, in display rows (as the row estimates count them): its
/// value is the display rows above the scrollback view's bottom edge, its range starts where
/// the oldest rows fill the scrollback view.
[[nodiscard]] SplitScrollbar split_pane_scrollbar(const SplitPaneInput& input,
                                                  const SplitState& state);
/// Scrolls so that display row `value` is at the bottom; a buffer that fits the pane stays
/// live.
void split_pane_scroll_to(const terminal_buffer::TerminalBuffer& buffer, SplitState& state,
                          float value);

/// Lays out both views for `size`, first scrolling by the page presses not yet seen. At the
/// top of the buffer the anchor is raised to the lowest row that keeps the scrollback view
/// full; when every kept row fits in it, the pane goes back to one live view.
void split_pane_layout(const SplitPaneInput& input, SplitState& state,
                       tarvex_toolkit::element::Size size);
/// Handles one event over the widget's `bounds`. While a selection is dragged above or
/// below the pane, each `FrameTick` scrolls by the time since the previous one. A pointer
/// that moves onto a link gets a tip naming its target, until it moves off, presses or
/// scrolls.
SplitOutcome split_pane_update(const SplitPaneInput& input, SplitState& state,
                               const tarvex_toolkit::canvas::Event& event,
                               tarvex_toolkit::element::Rectangle bounds,
                               std::optional<tarvex_toolkit::element::Point> cursor);
/// Lays out for `bounds`, then draws the views, the scrollbar and the link tip; a tip whose
/// link is no longer under the pointer (the rows moved) is dropped, not drawn.
void split_pane_draw(const SplitPaneInput& input, SplitState& state,
                     tarvex_toolkit::canvas::Frame& frame,
                     tarvex_toolkit::element::Rectangle bounds,
                     std::optional<tarvex_toolkit::element::Point> cursor);
/// The pointer's shape over the widget's `bounds`: a hand on a link, text over either view.
[[nodiscard]] tarvex_toolkit::canvas::Cursor
split_pane_cursor(const SplitPaneInput& input, const SplitState& state,
                  tarvex_toolkit::element::Rectangle bounds,
                  std::optional<tarvex_toolkit::element::Point> cursor);

/// `event` with a wheel's notches counted as the lines the desktop scrolls for each.
[[nodiscard]] tarvex_toolkit::canvas::Event with_wheel_lines(tarvex_toolkit::canvas::Event event);

/// The widget's state as the canvas keeps it: one cell shared by the copies Qt's state
/// holder makes, fresh for every new widget.
struct SplitPaneCell {
    std::shared_ptr<SplitState> state = std::make_shared<SplitState>();
};

/// A session pane's terminal as an element.
template <typename M> struct SplitTerminalPane {
    std::shared_ptr<terminal_buffer::TerminalBuffer> buffer;
    std::shared_ptr<terminal_buffer::TerminalSelection> selection;
    terminal_pane::TerminalLook look;
    /// The message for a click on a link; without it links are not clickable.
    std::function<M(TerminalLinkClick)> on_link;
    /// The message for Ctrl+C over a selection, with the selected text for the clipboard;
    /// without it nothing is copied.
    std::function<M(std::string)> on_copy;
    /// Page Down presses less Page Up presses meant for this pane, counted by its owner.
    std::int64_t pages = 0;
};

/// The terminal of `pane`, filling its room. Its scroll position and layout cache stay
/// with the widget across rebuilds.
template <typename M>
tarvex_toolkit::canvas::Canvas<M> split_terminal_pane(SplitTerminalPane<M> pane) {
    namespace canvas = tarvex_toolkit::canvas;
    namespace element = tarvex_toolkit::element;
    auto input = std::make_shared<const SplitPaneInput>(
        SplitPaneInput{.buffer = std::move(pane.buffer),
                       .selection = std::move(pane.selection),
                       .look = std::move(pane.look),
                       .links = static_cast<bool>(pane.on_link),
                       .pages = pane.pages});
    canvas::Program<M, SplitPaneCell> program;
    program.draw = [input](const SplitPaneCell& cell, canvas::Frame& frame,
                           element::Rectangle bounds, std::optional<element::Point> cursor) {
        split_pane_draw(*input, *cell.state, frame, bounds, cursor);
    };
    program.update = [input, on_link = std::move(pane.on_link), on_copy = std::move(pane.on_copy)](
                         SplitPaneCell& cell, const canvas::Event& event, element::Rectangle bounds,
                         std::optional<element::Point> cursor) -> canvas::Action<M> {
        SplitOutcome outcome =
            split_pane_update(*input, *cell.state, with_wheel_lines(event), bounds, cursor);
        canvas::Action<M> action{.message = std::nullopt,
                                 .redraw = outcome.redraw,
                                 .capture = outcome.capture,
                                 .next_frame = outcome.next_frame};
        // One event is either a key (a copy) or a pointer release (a link click), never both.
        if (outcome.copy && on_copy) action.message = on_copy(std::move(*outcome.copy));
        if (outcome.link && on_link) action.message = on_link(std::move(*outcome.link));
        return action;
    };
    program.cursor = [input](const SplitPaneCell& cell, element::Rectangle bounds,
                             std::optional<element::Point> cursor) {
        return split_pane_cursor(*input, *cell.state, bounds, cursor);
    };
    return canvas::Canvas<M>(std::move(program));
}

} // namespace tarvex_ui::widgets::split_terminal_pane
