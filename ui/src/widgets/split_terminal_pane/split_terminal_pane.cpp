// A terminal pane that splits in two while scrolled back: the live rows below, the scrollback
// above, the scrollbar, wheel and drag scrolling, links under the pointer, and their layout.
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include "desktop/wheel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tarvex_ui::widgets::split_terminal_pane {

namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace tb = terminal_buffer;
using element::Point;
using element::Rectangle;
using terminal_pane::PaneOutcome;
using terminal_pane::TerminalPane;

/// Longest step of one auto-scroll frame, so a stalled frame does not jump far.
constexpr double kMaxAutoscrollStep = 0.1;
constexpr float kAutoscrollBaseRowsPerSecond = 2;
constexpr float kAutoscrollRowsPerLine = 3;
constexpr float kAutoscrollMaxRowsPerSecond = 60;
/// Pixels of touchpad scrolling per row, at most one row per event.
constexpr float kPixelsPerRow = 10;
/// The rule between the scrollback view and the live strip, taken from the scrollback view.
constexpr float kDividerHeight = 1;

float line_height_of(const SplitPaneInput& input) { return std::max(1.0f, input.look.line_height); }

/// What the live strip and the rule leave of a pane `height` tall.
float scrollback_height(float height) {
    return std::max(height - std::min(height, kLiveStripHeight) - kDividerHeight, 0.0f);
}

/// One-line rows that fit in the scrollback view.
float scrollback_rows(const SplitPaneInput& input, const SplitState& state) {
    return std::floor(scrollback_height(state.size.height) / line_height_of(input));
}

/// Where the scrollback view's bottom edge is: a row, and how many of its display lines lie
/// under the edge. The bottom of the buffer is the live view's.
struct Position {
    std::uint64_t row = 0;
    std::uint64_t lines_below = 0;
    bool operator==(const Position&) const = default;
};

std::uint64_t anchor_row(float anchor) {
    return anchor <= 0 ? 0 : static_cast<std::uint64_t>(anchor);
}

Position current_position(const tb::TerminalBuffer& buffer, const SplitState& state) {
    if (!state.split) return {buffer.total, 0};
    return {anchor_row(state.anchor), state.anchor_lines_below};
}

/// Whether `a` is nearer the newest row than `b`.
bool is_newer(Position a, Position b) {
    return a.row != b.row ? a.row > b.row : a.lines_below < b.lines_below;
}

float view_width(const SplitState& state) {
    return std::max(state.size.width - kScrollbarWidth, 0.0f);
}

TerminalPane live_view(const SplitPaneInput& input);

/// Display lines of kept row `index`: from the scrollback view's layout, else the live view's,
/// else estimated.
std::uint64_t row_lines(const SplitPaneInput& input, SplitState& state, std::uint64_t index) {
    const terminal_pane::TerminalPaneState& back = state.scrollback;
    if (state.split && !back.rows.empty() && index <= back.bottom_index &&
        back.bottom_index - index < back.rows.size()) {
        return std::max<std::uint64_t>(back.rows[back.bottom_index - index].line_count, 1);
    }
    return terminal_pane::terminal_pane_row_lines(live_view(input), state.live, state.spans,
                                                  view_width(state), index);
}

// Whatever the wheel, a page key or the auto-scroll asks, a pane whose kept rows all fit stays
// one live view. A position with a whole row under the edge is the row above it.
void set_position(const SplitPaneInput& input, SplitState& state, Position at) {
    const tb::TerminalBuffer& buffer = *input.buffer;
    const std::uint64_t oldest = tb::oldest_row_index(buffer);
    if (state.every_row_fits || at.row > buffer.total ||
        (at.row == buffer.total && at.lines_below == 0)) {
        state.anchor = static_cast<float>(buffer.total);
        state.anchor_lines_below = 0;
        state.split = false;
        return;
    }
    if (at.row < oldest) at = {oldest == 0 ? 0 : oldest - 1, 0};
    while (at.row >= oldest && at.row > 0 && at.lines_below > 0) {
        const std::uint64_t lines = row_lines(input, state, at.row);
        if (at.lines_below < lines) break;
        at.lines_below -= lines;
        --at.row;
    }
    state.anchor = static_cast<float>(at.row);
    state.anchor_lines_below = at.row < oldest ? 0 : at.lines_below;
    state.split = true;
}

/// `rows` display rows nearer the oldest row than `from`, stopping at the oldest row's top.
Position moved_back(const SplitPaneInput& input, SplitState& state, Position from,
                    std::uint64_t rows) {
    const std::uint64_t oldest = tb::oldest_row_index(*input.buffer);
    Position at = from;
    if (at.row < oldest) return at;
    while (rows > 0) {
        const std::uint64_t lines = row_lines(input, state, at.row);
        const std::uint64_t room = lines - 1 - std::min(at.lines_below, lines - 1);
        if (rows <= room) return {at.row, at.lines_below + rows};
        if (at.row <= oldest) return {at.row, lines - 1};
        rows -= room + 1;
        at = {at.row - 1, 0};
    }
    return at;
}

/// `rows` display rows nearer the newest row than `from`, stopping at the bottom.
Position moved_forward(const SplitPaneInput& input, SplitState& state, Position from,
                       std::uint64_t rows) {
    const std::uint64_t total = input.buffer->total;
    const std::uint64_t oldest = tb::oldest_row_index(*input.buffer);
    Position at = from.row < oldest ? Position{oldest == 0 ? 0 : oldest - 1, 0} : from;
    while (rows > 0) {
        if (at.lines_below >= rows) return {at.row, at.lines_below - rows};
        rows -= at.lines_below + 1;
        if (at.row >= total) return {total, 0};
        ++at.row;
        at.lines_below = row_lines(input, state, at.row) - 1;
    }
    return at;
}

/// Whether the live view's last layout, `height` tall, holds every kept row whole.
bool holds_every_row(const tb::TerminalBuffer& buffer, const terminal_pane::TerminalPaneState& live,
                     float height) {
    if (live.rows.size() < buffer.rows.size()) return false;
    float used = 0;
    for (const terminal_pane::RowLayout& row : live.rows)
        used += row.height();
    return used <= height;
}

/// Brings the scrollbar's row estimates up to the buffer: rows evicted go, new ones come, the
/// newest is counted again (it may still be growing); all again at a new width or look.
void refresh_estimates(const SplitPaneInput& input, SplitState& state) {
    const tb::TerminalBuffer& buffer = *input.buffer;
    RowLineEstimates& e = state.estimates;
    const float width = view_width(state);
    const std::uint64_t oldest = tb::oldest_row_index(buffer);
    const bool stale =
        e.width != width || e.generation != input.look.generation || e.first > oldest;
    if (stale || buffer.rows.empty()) {
        e = RowLineEstimates{.first = oldest, .width = width, .generation = input.look.generation};
    }
    // A dropped open row gave its index back.
    while (!e.lines.empty() && e.first + e.lines.size() > buffer.total + 1) {
        e.sum -= e.lines.back();
        e.lines.pop_back();
    }
    while (!e.lines.empty() && e.first < oldest) {
        e.sum -= e.lines.front();
        e.lines.pop_front();
        ++e.first;
    }
    if (e.lines.empty()) e.first = oldest;
    if (!e.lines.empty()) {
        e.sum -= e.lines.back();
        e.lines.pop_back();
    }
    const auto estimate = [&](std::uint64_t index) {
        const tb::TerminalRow* row = tb::find_row(buffer, index);
        const std::size_t bytes = row && row->line ? row->line->text.size() : 0;
        return terminal_pane::terminal_pane_estimated_lines(input.look, state.live, width, bytes);
    };
    for (std::uint64_t index = e.first + e.lines.size();
         index <= buffer.total && index >= oldest && !buffer.rows.empty(); ++index) {
        e.lines.push_back(estimate(index));
        e.sum += e.lines.back();
    }
}

/// The rows the views laid out count their real display lines: the estimate of one character
/// a byte misses where words wrap early, by a few per cent, and on a row of thousands of lines
/// the thumb could not reach the top of it.
void count_laid_out_rows(SplitState& state) {
    RowLineEstimates& e = state.estimates;
    const auto count = [&e](const terminal_pane::TerminalPaneState& view) {
        for (std::size_t i = 0; i < view.rows.size() && i <= view.bottom_index; ++i) {
            const std::uint64_t index = view.bottom_index - i;
            if (index < e.first || index - e.first >= e.lines.size()) continue;
            const std::uint64_t lines = std::max<std::uint64_t>(view.rows[i].line_count, 1);
            std::uint64_t& counted = e.lines[index - e.first];
            e.sum = e.sum - counted + lines;
            counted = lines;
        }
    };
    count(state.live);
    if (state.split) count(state.scrollback);
}

/// Display rows, as estimated, under the scrollback view's bottom edge.
std::uint64_t estimated_rows_below(const SplitPaneInput& input, const SplitState& state) {
    const Position at = current_position(*input.buffer, state);
    const RowLineEstimates& e = state.estimates;
    if (!state.split) return 0;
    std::uint64_t below = at.lines_below;
    for (std::uint64_t index = std::max(at.row + 1, e.first); index < e.first + e.lines.size();
         ++index)
        below += e.lines[index - e.first];
    return std::min(below, e.sum);
}

/// Scrolls by `rows` display rows, back toward the oldest row when positive.
void scroll_rows(const SplitPaneInput& input, SplitState& state, float rows) {
    const Position from = current_position(*input.buffer, state);
    const auto steps = static_cast<std::uint64_t>(std::abs(std::trunc(rows)));
    if (steps == 0) return;
    set_position(input, state,
                 rows > 0 ? moved_back(input, state, from, steps)
                          : moved_forward(input, state, from, steps));
}

TerminalPane scrollback_view(const SplitPaneInput& input, const SplitState& state) {
    return {.scrolled = true,
            .anchor = anchor_row(state.anchor),
            .lines_below = state.anchor_lines_below,
            .buffer = *input.buffer,
            .selection = *input.selection,
            .look = input.look,
            .links = input.links};
}

TerminalPane live_view(const SplitPaneInput& input) {
    return {.scrolled = false,
            .anchor = 0,
            .buffer = *input.buffer,
            .selection = *input.selection,
            .look = input.look,
            .links = input.links};
}

Rectangle moved(Rectangle rect, Point by) {
    return {rect.x + by.x, rect.y + by.y, rect.width, rect.height};
}

/// A page keeps one row of the last one in view.
float page_rows(const SplitPaneInput& input, const SplitState& state) {
    return std::max(scrollback_rows(input, state) - 1, 1.0f);
}

void scroll_pages_not_seen(const SplitPaneInput& input, SplitState& state) {
    const std::int64_t seen = state.pages_seen.value_or(input.pages);
    state.pages_seen = input.pages;
    if (seen == input.pages) return;
    // Page Down counts up: toward the newest row.
    const auto pages = static_cast<float>(seen - input.pages);
    scroll_rows(input, state, pages * page_rows(input, state));
}

Point scrollbar_origin(const SplitState& state, Rectangle bounds) {
    return {bounds.x + std::max(state.size.width - kScrollbarWidth, 0.0f), bounds.y};
}

/// Signed distance from the pane's edge to a pointer outside it: negative above.
float distance_outside(Rectangle bounds, Point cursor) {
    return cursor.y < bounds.y ? cursor.y - bounds.y : cursor.y - (bounds.y + bounds.height);
}

/// Moves the anchor toward a pointer held above or below the pane by the time since the
/// last step, faster the further away; true when the anchor moved.
bool autoscroll(const SplitPaneInput& input, SplitState& state, Rectangle bounds, Point cursor,
                std::chrono::steady_clock::time_point now) {
    using Seconds = std::chrono::duration<double>;
    const tb::TerminalBuffer& buffer = *input.buffer;
    const double elapsed =
        state.last_autoscroll
            ? std::min(Seconds(now - *state.last_autoscroll).count(), kMaxAutoscrollStep)
            : 0;
    state.last_autoscroll = now;
    const float distance = distance_outside(bounds, cursor);
    const float line_height = std::max(1.0f, input.look.line_height);
    const float speed = std::min(std::abs(distance) / line_height * kAutoscrollRowsPerLine +
                                     kAutoscrollBaseRowsPerSecond,
                                 kAutoscrollMaxRowsPerSecond);
    state.fraction += static_cast<float>(elapsed) * std::copysign(speed, distance);
    const float whole = std::trunc(state.fraction);
    state.fraction -= whole;
    const Position before = current_position(buffer, state);
    // Below the pane is toward the newest rows.
    scroll_rows(input, state, -whole);
    return current_position(buffer, state) != before;
}

/// Stretches the selection to the edge row of the view the pointer is beyond: the top of
/// the upper view above the pane, the bottom of the live view below it. True when the
/// selection changed.
bool follow_selection(const SplitPaneInput& input, const SplitState& state, Rectangle bounds,
                      Point cursor, bool was_split) {
    const bool above = cursor.y < bounds.y;
    const bool from_scrollback = above && was_split;
    const terminal_pane::TerminalPaneState& view = from_scrollback ? state.scrollback : state.live;
    const Rectangle view_bounds =
        moved(from_scrollback ? state.scrollback_bounds : state.live_bounds, {bounds.x, bounds.y});
    const float y = above ? 0 : view_bounds.height - 0.5f;
    const float x = std::clamp(cursor.x - view_bounds.x, 0.0f, view_bounds.width);
    const auto at = terminal_pane::terminal_pane_hit_test(view, view_bounds.height, {x, y});
    if (!at) return false;
    const tb::TerminalSelection before = *input.selection;
    const auto& selecting = std::get<tb::TerminalSelection::Selecting>(input.selection->state);
    tb::extend_selection(*input.selection, selecting.anchor, *at);
    return *input.selection != before;
}

/// Auto-scrolling while a selection is dragged with the pointer above or below the pane:
/// a move asks for frames, each frame scrolls a step, and both stretch the selection.
SplitOutcome drag_outside(const SplitPaneInput& input, SplitState& state,
                          const canvas::Event& event, Rectangle bounds, Point cursor) {
    const bool was_split = state.split;
    bool changed = false;
    if (const auto* tick = std::get_if<canvas::FrameTick>(&event)) {
        changed = autoscroll(input, state, bounds, cursor, tick->now);
    } else if (!std::holds_alternative<canvas::CursorMoved>(event)) {
        return {};
    }
    changed = follow_selection(input, state, bounds, cursor, was_split) || changed;
    return {.redraw = changed, .next_frame = true};
}

SplitOutcome wheel(const SplitPaneInput& input, SplitState& state,
                   const canvas::WheelScrolled& scrolled) {
    const float delta =
        scrolled.in_pixels ? std::clamp(scrolled.y / kPixelsPerRow, -1.0f, 1.0f) : scrolled.y;
    scroll_rows(input, state, delta);
    return {.capture = true, .redraw = true};
}

/// Offers `to` the long rows `from` laid out last, sharing their paragraphs: a row of
/// megabytes in both views is then wrapped and kept once, not once a view. The views cut the
/// same selection at the same width, so a shared paragraph suits both.
void share_long_rows(const tb::TerminalBuffer& buffer, const terminal_pane::TerminalPaneState& from,
                     terminal_pane::TerminalPaneState& to) {
    for (std::size_t i = 0; i < from.rows.size() && i <= from.bottom_index; ++i) {
        const terminal_pane::RowLayout& row = from.rows[i];
        const tb::TerminalRow* kept = tb::find_row(buffer, from.bottom_index - i);
        if (row.parts.empty() || !kept || !kept->line ||
            kept->line->text.size() < terminal_pane::kLongRowBytes) {
            continue;
        }
        const auto same = [&](const terminal_pane::RowLayout& held) {
            return !held.parts.empty() &&
                   held.parts.front().paragraph == row.parts.front().paragraph;
        };
        if (std::none_of(to.rows.begin(), to.rows.end(), same) &&
            std::none_of(to.spare.begin(), to.spare.end(), same)) {
            to.spare.push_back(row);
        }
    }
}

/// Lays out the scrollback view over the live strip. At the top of the buffer the view
/// shows the oldest rows from its top, and the anchor rises to the last row that fits
/// whole, so the wheel moves the view at once on the way back; with every kept row in the
/// view there is nothing to scroll and the pane turns live.
void lay_out_split(const SplitPaneInput& input, SplitState& state, float width) {
    const tb::TerminalBuffer& buffer = *input.buffer;
    const float back_height = scrollback_height(state.size.height);
    share_long_rows(buffer, state.live, state.scrollback);
    terminal_pane::terminal_pane_layout(scrollback_view(input, state), state.scrollback,
                                        state.spans, {width, back_height});
    const terminal_pane::TerminalPaneState& back = state.scrollback;
    // A section laid out afresh may have moved the anchor's line with its text.
    state.anchor_lines_below = back.anchor_lines_below;
    if (back.from_top) {
        const Position lowest = back.overhang < 0 ? Position{buffer.total, 0}
                                                  : Position{back.bottom_index, back.lines_below};
        const Position at = current_position(buffer, state);
        set_position(input, state, is_newer(lowest, at) ? lowest : at);
        if (!state.split) return;
    } else {
        // The anchor's row may have fewer lines than asked at this width.
        state.anchor_lines_below = back.lines_below;
    }
    const float live_top = back_height + kDividerHeight;
    share_long_rows(buffer, state.scrollback, state.live);
    terminal_pane::terminal_pane_layout(live_view(input), state.live, state.spans,
                                        {width, state.size.height - live_top});
    state.scrollback_bounds = {0, 0, width, back_height};
    state.live_bounds = {0, live_top, width, state.size.height - live_top};
}

std::optional<PointerEvent> pointer_event(const canvas::Event& event) {
    if (const auto* pressed = std::get_if<canvas::ButtonPressed>(&event)) {
        if (pressed->button == canvas::MouseButton::Left) return PointerEvent::Pressed;
    }
    if (const auto* released = std::get_if<canvas::ButtonReleased>(&event)) {
        if (released->button == canvas::MouseButton::Left) return PointerEvent::Released;
    }
    if (std::holds_alternative<canvas::CursorMoved>(event)) return PointerEvent::Moved;
    return std::nullopt;
}

void merge(SplitOutcome& out, const PaneOutcome& pane) {
    if (pane.link) out.link = pane.link;
    if (pane.copy) out.copy = pane.copy;
    out.capture = out.capture || pane.capture;
    out.redraw = out.redraw || pane.redraw || pane.relayout;
}

} // namespace

SplitScrollbar split_pane_scrollbar(const SplitPaneInput& input, const SplitState& state) {
    const auto rows = static_cast<float>(state.estimates.sum);
    // Wrapped rows fill the view with fewer than their lines, so the value may sit below this
    // start: the thumb then stays at the top.
    return {.start = std::min(scrollback_rows(input, state), rows),
            .end = rows,
            .page = state.visible_rows,
            .value = rows - static_cast<float>(estimated_rows_below(input, state))};
}

void split_pane_scroll_to(const tb::TerminalBuffer& buffer, SplitState& state, float value) {
    const RowLineEstimates& e = state.estimates;
    const auto rows = static_cast<float>(e.sum);
    // Whether the rows fit is counted in display rows: a few rows, one of them taller than the
    // pane, still scroll.
    if (state.every_row_fits || !(value < rows) || e.lines.empty()) {
        state.anchor = static_cast<float>(buffer.total);
        state.anchor_lines_below = 0;
        state.split = false;
        return;
    }
    // Counted from the bottom, through the estimates, to the row the value falls in.
    auto below = static_cast<std::uint64_t>(std::max(rows - value, 0.0f));
    std::uint64_t index = e.first + e.lines.size() - 1;
    while (index > e.first && below >= e.lines[index - e.first]) {
        below -= e.lines[index - e.first];
        --index;
    }
    state.anchor = static_cast<float>(index);
    state.anchor_lines_below = std::min(below, e.lines[index - e.first] - 1);
    state.split = true;
}

void split_pane_layout(const SplitPaneInput& input, SplitState& state, element::Size size) {
    const float width = std::max(size.width - kScrollbarWidth, 0.0f);
    const float height = std::max(size.height, 0.0f);
    state.size = {std::max(size.width, 0.0f), height};
    state.visible_rows = height / line_height_of(input);
    refresh_estimates(input, state);
    scroll_pages_not_seen(input, state);
    if (state.split) lay_out_split(input, state, width);
    if (!state.split) {
        terminal_pane::terminal_pane_layout(live_view(input), state.live, state.spans,
                                            {width, height});
        state.every_row_fits = holds_every_row(*input.buffer, state.live, height);
        state.scrollback = {};
        state.scrollback_bounds = {};
        state.live_bounds = {0, 0, width, height};
    }
    count_laid_out_rows(state);
    layout_scrollbar(split_pane_scrollbar(input, state), state.scrollbar, height);
    state.laid_out = true;
}

namespace {

/// The event to the wheel, the auto-scroll, both views and the scrollbar.
SplitOutcome route(const SplitPaneInput& input, SplitState& state, const canvas::Event& event,
                   Rectangle bounds, std::optional<Point> cursor) {
    if (const auto* scrolled = std::get_if<canvas::WheelScrolled>(&event)) {
        if (cursor && bounds.contains(*cursor)) return wheel(input, state, *scrolled);
    }
    SplitOutcome out;
    if (tb::is_selecting(*input.selection)) {
        const bool outside =
            cursor && (cursor->y < bounds.y || cursor->y > bounds.y + bounds.height);
        if (outside) {
            out = drag_outside(input, state, event, bounds, *cursor);
        } else {
            state.last_autoscroll.reset();
            state.fraction = 0;
        }
    }
    const Point origin{bounds.x, bounds.y};
    if (state.split) {
        merge(out, terminal_pane::terminal_pane_update(
                       scrollback_view(input, state), state.scrollback, event,
                       moved(state.scrollback_bounds, origin), cursor));
    }
    merge(out, terminal_pane::terminal_pane_update(live_view(input), state.live, event,
                                                   moved(state.live_bounds, origin), cursor));
    if (const auto pointer = pointer_event(event)) {
        const SplitScrollbar bar = split_pane_scrollbar(input, state);
        const ScrollbarOutcome scrolled =
            scrollbar_update(bar, state.scrollbar, *pointer, scrollbar_origin(state, bounds),
                             state.size.height, cursor);
        if (scrolled.scroll_to) {
            split_pane_scroll_to(*input.buffer, state, *scrolled.scroll_to);
            out.redraw = true;
        }
        if (scrolled.pages != 0) {
            scroll_rows(input, state,
                        -static_cast<float>(scrolled.pages) * page_rows(input, state));
            out.redraw = true;
        }
        out.capture = out.capture || scrolled.capture;
    }
    return out;
}

std::optional<tarvex_core::session::LinkTarget> link_under(const SplitPaneInput& input,
                                                           const SplitState& state,
                                                           Rectangle bounds,
                                                           std::optional<Point> cursor) {
    const Point origin{bounds.x, bounds.y};
    const Rectangle back = moved(state.scrollback_bounds, origin);
    if (state.split && cursor && back.contains(*cursor)) {
        return terminal_pane::terminal_pane_link_at(scrollback_view(input, state), state.scrollback,
                                                    back, cursor);
    }
    return terminal_pane::terminal_pane_link_at(live_view(input), state.live,
                                                moved(state.live_bounds, origin), cursor);
}

/// Puts up, moves to another link or takes down the link tip; true when it changed.
bool update_link_tip(const SplitPaneInput& input, SplitState& state, const canvas::Event& event,
                     Rectangle bounds, std::optional<Point> cursor) {
    std::optional<LinkTip> tip;
    if (std::holds_alternative<canvas::CursorMoved>(event) && !tb::is_selecting(*input.selection)) {
        auto link = link_under(input, state, bounds, cursor);
        if (link && state.tip && state.tip->link == *link) return false;
        if (auto text = link ? link_tip_text(*link) : std::nullopt) {
            tip = LinkTip{.link = std::move(*link), .text = std::move(*text), .at = *cursor};
        }
    } else if (!std::holds_alternative<canvas::CursorLeft>(event) &&
               !std::holds_alternative<canvas::ButtonPressed>(event) &&
               !std::holds_alternative<canvas::WheelScrolled>(event)) {
        return false;
    }
    const bool changed = tip.has_value() || state.tip.has_value();
    state.tip = std::move(tip);
    return changed;
}

} // namespace

SplitOutcome split_pane_update(const SplitPaneInput& input, SplitState& state,
                               const canvas::Event& event, Rectangle bounds,
                               std::optional<Point> cursor) {
    if (!state.laid_out || state.size != element::Size{bounds.width, bounds.height}) {
        split_pane_layout(input, state, {bounds.width, bounds.height});
    }
    const Position anchor = current_position(*input.buffer, state);
    SplitOutcome out = route(input, state, event, bounds, cursor);
    // Laid out again at once, the anchor comes back up where the top of the buffer would
    // leave the scrollback view part empty, before the next event moves it further.
    if (current_position(*input.buffer, state) != anchor) {
        split_pane_layout(input, state, state.size);
    }
    if (update_link_tip(input, state, event, bounds, cursor)) out.redraw = true;
    return out;
}

void split_pane_draw(const SplitPaneInput& input, SplitState& state, canvas::Frame& frame,
                     Rectangle bounds, std::optional<Point> cursor) {
    split_pane_layout(input, state, {bounds.width, bounds.height});
    const Point origin{bounds.x, bounds.y};
    if (state.split) {
        terminal_pane::terminal_pane_draw(scrollback_view(input, state), state.scrollback, frame,
                                          moved(state.scrollback_bounds, origin), bounds);
    }
    terminal_pane::terminal_pane_draw(live_view(input), state.live, frame,
                                      moved(state.live_bounds, origin), bounds);
    if (state.split) {
        // Where the frozen rows end and the live ones begin: without it a row shown in both
        // views reads as a duplicate, and the rows between them as missing.
        const Rectangle rule{origin.x, origin.y + state.scrollback_bounds.height,
                             state.live_bounds.width, kDividerHeight};
        frame.fill(canvas::Path::rectangle(rule), input.look.divider);
    }
    draw_scrollbar(state.scrollbar, frame, scrollbar_origin(state, bounds), cursor);
    if (state.tip && link_under(input, state, bounds, cursor) != state.tip->link) state.tip.reset();
    if (state.tip) draw_link_tip(*state.tip, input.look, frame, bounds);
}

canvas::Cursor split_pane_cursor(const SplitPaneInput& input, const SplitState& state,
                                 Rectangle bounds, std::optional<Point> cursor) {
    const Point origin{bounds.x, bounds.y};
    if (state.split) {
        const canvas::Cursor shape =
            terminal_pane::terminal_pane_cursor(scrollback_view(input, state), state.scrollback,
                                                moved(state.scrollback_bounds, origin), cursor);
        if (shape != canvas::Cursor::Default) return shape;
    }
    return terminal_pane::terminal_pane_cursor(live_view(input), state.live,
                                               moved(state.live_bounds, origin), cursor);
}

canvas::Event with_wheel_lines(canvas::Event event) {
    // The canvas counts notches; the desktop says how many lines one scrolls.
    if (auto* scrolled = std::get_if<canvas::WheelScrolled>(&event);
        scrolled && !scrolled->in_pixels) {
        const auto lines = static_cast<float>(tarvex_toolkit::desktop::wheel_scroll_lines());
        scrolled->x *= lines;
        scrolled->y *= lines;
    }
    return event;
}

} // namespace tarvex_ui::widgets::split_terminal_pane
