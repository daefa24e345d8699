#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include "desktop/wheel.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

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

float oldest_anchor(const tb::TerminalBuffer& buffer) {
    return static_cast<float>(buffer.total - buffer.rows.size());
}

float line_height_of(const SplitPaneInput& input) { return std::max(1.0f, input.look.line_height); }

/// What the live strip and the rule leave of a pane `height` tall.
float scrollback_height(float height) {
    return std::max(height - std::min(height, kLiveStripHeight) - kDividerHeight, 0.0f);
}

/// One-line rows that fit in the scrollback view.
float scrollback_rows(const SplitPaneInput& input, const SplitState& state) {
    return std::floor(scrollback_height(state.size.height) / line_height_of(input));
}

float current_anchor(const tb::TerminalBuffer& buffer, const SplitState& state) {
    return state.split ? state.anchor : static_cast<float>(buffer.total);
}

void set_anchor(const tb::TerminalBuffer& buffer, SplitState& state, float anchor) {
    state.anchor = std::clamp(anchor, oldest_anchor(buffer), static_cast<float>(buffer.total));
    state.split = static_cast<float>(buffer.total) > state.anchor;
}

std::uint64_t anchor_row(float anchor) {
    return anchor <= 0 ? 0 : static_cast<std::uint64_t>(anchor);
}

TerminalPane scrollback_view(const SplitPaneInput& input, const SplitState& state) {
    return {.scrolled = true,
            .anchor = anchor_row(state.anchor),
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
    const auto pages = static_cast<float>(input.pages - seen);
    set_anchor(*input.buffer, state,
               current_anchor(*input.buffer, state) + pages * page_rows(input, state));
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
    const float before = current_anchor(buffer, state);
    set_anchor(buffer, state, before + whole);
    return current_anchor(buffer, state) != before;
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
    const tb::TerminalBuffer& buffer = *input.buffer;
    const float delta =
        scrolled.in_pixels ? std::clamp(scrolled.y / kPixelsPerRow, -1.0f, 1.0f) : scrolled.y;
    set_anchor(buffer, state, current_anchor(buffer, state) - delta);
    return {.capture = true, .redraw = true};
}

/// Lays out the scrollback view over the live strip. At the top of the buffer the view
/// shows the oldest rows from its top, and the anchor rises to the last row that fits
/// whole, so the wheel moves the view at once on the way back; with every kept row in the
/// view there is nothing to scroll and the pane turns live.
void lay_out_split(const SplitPaneInput& input, SplitState& state, float width) {
    const tb::TerminalBuffer& buffer = *input.buffer;
    const float back_height = scrollback_height(state.size.height);
    terminal_pane::terminal_pane_layout(scrollback_view(input, state), state.scrollback,
                                        {width, back_height});
    const terminal_pane::TerminalPaneState& back = state.scrollback;
    if (back.from_top) {
        const std::uint64_t lowest = back.overhang < 0   ? buffer.total
                                     : back.overhang > 0 ? back.bottom_index - 1
                                                         : back.bottom_index;
        set_anchor(buffer, state, std::max(state.anchor, static_cast<float>(lowest)));
        if (!state.split) return;
    }
    const float live_top = back_height + kDividerHeight;
    terminal_pane::terminal_pane_layout(live_view(input), state.live,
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
    const tb::TerminalBuffer& buffer = *input.buffer;
    const auto total = static_cast<float>(buffer.total);
    // Taller rows fill the view with fewer, so the anchor may sit below this start: the thumb
    // then stays at the top.
    return {.start = std::min(oldest_anchor(buffer) + scrollback_rows(input, state), total),
            .end = total,
            .page = state.visible_rows,
            .value = current_anchor(buffer, state)};
}

void split_pane_scroll_to(const tb::TerminalBuffer& buffer, SplitState& state, float value) {
    const auto total = static_cast<float>(buffer.total);
    state.anchor = total < state.visible_rows ? total : value;
    state.split = total > state.anchor;
}

void split_pane_layout(const SplitPaneInput& input, SplitState& state, element::Size size) {
    const float width = std::max(size.width - kScrollbarWidth, 0.0f);
    const float height = std::max(size.height, 0.0f);
    state.size = {std::max(size.width, 0.0f), height};
    state.visible_rows = height / line_height_of(input);
    scroll_pages_not_seen(input, state);
    if (state.split) lay_out_split(input, state, width);
    if (!state.split) {
        terminal_pane::terminal_pane_layout(live_view(input), state.live, {width, height});
        state.scrollback = {};
        state.scrollback_bounds = {};
        state.live_bounds = {0, 0, width, height};
    }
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
    const float anchor = current_anchor(*input.buffer, state);
    SplitOutcome out = route(input, state, event, bounds, cursor);
    // Laid out again at once, the anchor comes back up where the top of the buffer would
    // leave the scrollback view part empty, before the next event moves it further.
    if (current_anchor(*input.buffer, state) != anchor) split_pane_layout(input, state, state.size);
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
                                 std::optional<Point> cursor) {
    if (state.split) {
        const canvas::Cursor shape = terminal_pane::terminal_pane_cursor(
            scrollback_view(input, state), state.scrollback, state.scrollback_bounds, cursor);
        if (shape != canvas::Cursor::Default) return shape;
    }
    return terminal_pane::terminal_pane_cursor(live_view(input), state.live, state.live_bounds,
                                               cursor);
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

void copy_to_clipboard(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromStdString(text));
    }
}

} // namespace tarvex_ui::widgets::split_terminal_pane
