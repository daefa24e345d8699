#include "widgets/terminal_pane/terminal_pane.hpp"

#include "widgets/terminal_pane/spans/selection_spans.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_map>

namespace tarvex_ui::widgets::terminal_pane {

namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
namespace tb = terminal_buffer;
using element::Point;
using element::Rectangle;
using tb::TextPosition;

constexpr std::uint64_t kToRowEnd = std::numeric_limits<std::uint64_t>::max();
using Range = std::pair<std::uint64_t, std::uint64_t>;

float wrap_width(const TerminalLook& look, TerminalPaneState& state, float max_width) {
    if (!look.line_length) return max_width;
    if (!state.char_width || state.char_width->first != look.generation) {
        state.char_width = std::pair{look.generation, measure_char_width(look)};
    }
    const float limit = static_cast<float>(*look.line_length) * state.char_width->second;
    return std::isnan(limit) ? max_width : std::min(max_width, limit);
}

std::optional<Range> row_range(const tb::TerminalSelection& selection, std::uint64_t row) {
    const auto bounds = tb::selection_bounds(selection);
    if (!bounds || row < bounds->first.row || row > bounds->second.row) return std::nullopt;
    return Range{row == bounds->first.row ? bounds->first.offset : 0,
                 row == bounds->second.row ? bounds->second.offset : kToRowEnd};
}

/// Selects `range` of `row`: its base spans, cut where a partial selection starts and ends,
/// are what the row shows.
const SpanList& select(RowLayout& row, std::optional<Range> range) {
    row.selected = range;
    row.selected_spans.clear();
    row.split_spans = nullptr;
    if (range && *range == Range{0, kToRowEnd}) {
        for (std::size_t i = 0; i < row.base_spans->size(); ++i) {
            row.selected_spans.push_back(i);
        }
    } else if (range) {
        spans::SelectionSpans cut =
            spans::build_terminal_spans(row.base_spans, range->first, range->second);
        row.split_spans = std::move(cut.spans);
        row.selected_spans = std::move(cut.selected);
        return row.split_spans;
    }
    return row.base_spans;
}

RowLayout new_row_layout(const SpanList& base, std::optional<Range> range, const TerminalLook& look,
                         float width) {
    RowLayout row{.base_spans = base, .generation = look.generation, .width = width};
    row.paragraph =
        std::make_shared<TerminalParagraph>(select(row, range), paragraph_style(look), width);
    return row;
}

/// The length of the text of `spans`.
std::size_t text_bytes(const SpanList& spans) {
    std::size_t bytes = 0;
    for (const element::Span& span : *spans) {
        bytes += span.text.size();
    }
    return bytes;
}

/// Keeps the long rows of `left` (laid out before, not shown now) as the state's spare rows,
/// those shown last first.
void keep_spare_rows(std::vector<RowLayout>& left, TerminalPaneState& state,
                     std::uint64_t generation) {
    for (RowLayout& row : left) {
        if (state.spare.size() == kSpareRows) break;
        // Taken rows were moved from; a new look lays every row out again anyway.
        if (!row.paragraph || row.generation != generation) continue;
        if (text_bytes(row.base_spans) >= kLongRowBytes) state.spare.push_back(std::move(row));
    }
}

bool inside(Rectangle bounds, std::optional<Point> cursor) {
    return cursor && bounds.contains(*cursor);
}

Point relative(Rectangle bounds, Point point) { return {point.x - bounds.x, point.y - bounds.y}; }

std::optional<TextPosition> hit(const TerminalPaneState& state, Rectangle bounds,
                                std::optional<Point> cursor) {
    if (!cursor) return std::nullopt;
    return terminal_pane_hit_test(state, bounds.height, relative(bounds, *cursor));
}

/// Fills `rect` snapped to whole pixels: neighbouring boxes meet without a blended seam, and
/// whole-pixel boxes fill fastest.
void fill(canvas::Frame& frame, Rectangle rect, Rectangle visible, element::Color color) {
    const auto cut = canvas::intersection(rect, visible);
    if (!cut) return;
    const float left = std::round(cut->x);
    const float top = std::round(cut->y);
    const float right = std::round(cut->x + cut->width);
    const float bottom = std::round(cut->y + cut->height);
    if (right <= left || bottom <= top) return;
    frame.fill(canvas::Path::rectangle({left, top, right - left, bottom - top}), color);
}

/// Row layouts for one layout pass, taking over the previous pass's paragraphs of rows that
/// did not change. Rows move up as output arrives, so earlier layouts are found by their span
/// list, not their index.
class RowSource {
public:
    /// Takes over the rows of the previous pass and the state's spare rows.
    RowSource(const TerminalPane& pane, TerminalPaneState& state, RowSpans& spans, float width)
        : pane_(pane), spans_(spans), previous_(std::move(state.rows)), width_(width) {
        std::move(state.spare.begin(), state.spare.end(), std::back_inserter(previous_));
        state.spare.clear();
        for (std::size_t i = 0; i < previous_.size(); ++i) {
            by_spans_.emplace(previous_[i].base_spans.get(), i);
        }
    }

    std::uint64_t oldest_index() const { return tb::oldest_row_index(pane_.buffer); }
    std::uint64_t newest_index() const { return pane_.buffer.total; }

    /// The layout of kept row `index`.
    RowLayout take(std::uint64_t index) {
        const SpanList& spans = row_spans_of(spans_, pane_.buffer, index, pane_.look.resolve);
        const std::optional<Range> range = row_range(pane_.selection, index);
        const auto found = by_spans_.find(spans.get());
        if (found == by_spans_.end()) return new_row_layout(spans, range, pane_.look, width_);
        RowLayout& kept = previous_[found->second];
        const bool reusable = kept.generation == pane_.look.generation && kept.paragraph;
        if (!reusable) return new_row_layout(spans, range, pane_.look, width_);
        // Only where the text is cut changes: laying a long row out again would cost its
        // length on every frame of a drag.
        if (kept.selected != range) kept.paragraph->set_spans(select(kept, range));
        if (width_ > kept.width || width_ < kept.paragraph->min_width()) {
            kept.paragraph->relayout(width_);
        }
        kept.width = width_;
        by_spans_.erase(found);
        return std::move(kept);
    }

    /// Keeps the long rows laid out before and not taken this pass as the state's spare rows.
    void keep_spare_rows(TerminalPaneState& state) {
        terminal_pane::keep_spare_rows(previous_, state, pane_.look.generation);
    }

private:
    const TerminalPane& pane_;
    RowSpans& spans_;
    std::vector<RowLayout> previous_;
    std::unordered_map<const void*, std::size_t> by_spans_;
    float width_;
};

/// Goes on below the bottom row of a scrolled view that showed the oldest row with
/// `remaining` pixels to spare, until the view is full or the newest row is in.
void fill_from_top(RowSource& source, TerminalPaneState& state, float remaining) {
    std::vector<RowLayout> below;
    // An anchor left below evicted rows has nothing above it: the oldest kept row is next.
    std::uint64_t index = std::max(state.bottom_index + 1, source.oldest_index());
    for (; index <= source.newest_index() && remaining > 0; ++index) {
        below.push_back(source.take(index));
        remaining -= below.back().paragraph->height();
    }
    if (!below.empty()) state.bottom_index = index - 1;
    state.rows.insert(state.rows.begin(), std::make_move_iterator(below.rbegin()),
                      std::make_move_iterator(below.rend()));
    state.from_top = true;
    state.overhang = -remaining;
    state.lines_below = 0;
    if (state.overhang > 0 && !state.rows.empty()) {
        const float line_height = state.rows.front().paragraph->line_height();
        state.lines_below = static_cast<std::uint64_t>(std::ceil(state.overhang / line_height));
    }
}

PaneOutcome press(const TerminalPane& pane, TerminalPaneState& state, Rectangle bounds,
                  std::optional<Point> cursor) {
    state.focused = inside(bounds, cursor);
    if (!state.focused) return {};
    // Taking the press keeps the pointer grab, so the drag that follows reaches this pane.
    PaneOutcome out{.capture = true};
    const auto at = hit(state, bounds, cursor);
    if (!at) return out;
    state.pressed = at;
    pane.selection.state = tb::TerminalSelection::Selecting{*at, *at, *at};
    out.relayout = true;
    out.redraw = true;
    return out;
}

PaneOutcome release(const TerminalPane& pane, TerminalPaneState& state, Rectangle bounds,
                    std::optional<Point> cursor) {
    PaneOutcome out;
    const auto pressed = std::exchange(state.pressed, std::nullopt);
    if (pressed && pane.links && pane.buffer.link_rows != 0 && inside(bounds, cursor) &&
        hit(state, bounds, cursor) == pressed) {
        if (auto link = tb::terminal_buffer_link_at(pane.buffer, pressed->row, pressed->offset)) {
            out.link = TerminalLinkClick{.link = std::move(*link),
                                         .shift = state.modifiers.shift,
                                         .ctrl = state.modifiers.control,
                                         .alt = state.modifiers.alt};
            out.relayout = true;
        }
    }
    if (const auto* selecting =
            std::get_if<tb::TerminalSelection::Selecting>(&pane.selection.state)) {
        pane.selection.state = tb::TerminalSelection::Selected{selecting->start, selecting->end};
        out.relayout = true;
        out.redraw = true;
    }
    return out;
}

PaneOutcome move(const TerminalPane& pane, TerminalPaneState& state, Rectangle bounds,
                 std::optional<Point> cursor) {
    PaneOutcome out;
    if (state.pressed && hit(state, bounds, cursor) != state.pressed) state.pressed.reset();
    const auto* selecting = std::get_if<tb::TerminalSelection::Selecting>(&pane.selection.state);
    if (!selecting || !cursor) return out;
    const auto at = hit(state, bounds, cursor);
    if (!at) return out;
    tb::extend_selection(pane.selection, selecting->anchor, *at);
    out.relayout = true;
    out.capture = true;
    out.redraw = true;
    return out;
}

PaneOutcome key(const TerminalPane& pane, TerminalPaneState& state,
                const canvas::KeyPressed& pressed) {
    state.modifiers = pressed.modifiers;
    const bool copy_key = pressed.key.kind == tarvex_toolkit::keyboard::Key::Kind::Character &&
                          pressed.key.value == "c" && pressed.modifiers.control;
    if (!state.focused || !copy_key) return {};
    PaneOutcome out{.capture = true};
    std::string text = tb::collect_terminal_rows(pane.buffer, pane.selection);
    if (!text.empty()) out.copy = std::move(text);
    return out;
}

} // namespace

element::Size terminal_pane_layout(const TerminalPane& pane, TerminalPaneState& state,
                                   RowSpans& spans, element::Size max) {
    const tb::TerminalBuffer& buffer = pane.buffer;
    row_spans_refresh(spans, pane.look.generation);
    const float width = wrap_width(pane.look, state, max.width);
    RowSource source(pane, state, spans, width);
    state.bottom_index = pane.scrolled ? std::min(pane.anchor, buffer.total) : buffer.total;
    state.rows.clear();
    state.from_top = false;
    state.overhang = 0;
    state.lines_below = 0;
    float remaining = max.height;
    const std::uint64_t oldest = tb::oldest_row_index(buffer);
    for (std::uint64_t index = state.bottom_index; index >= oldest && index > 0; --index) {
        if (remaining < 0) break;
        state.rows.push_back(source.take(index));
        const TerminalParagraph& paragraph = *state.rows.back().paragraph;
        remaining -= paragraph.height();
        if (state.rows.size() == 1 && pane.scrolled && pane.lines_below > 0) {
            // The anchor row's last lines lie under the bottom edge.
            state.lines_below = std::min<std::uint64_t>(
                pane.lines_below, std::max<std::size_t>(paragraph.line_count(), 1) - 1);
            state.overhang = static_cast<float>(state.lines_below) * paragraph.line_height();
            remaining += state.overhang;
        }
    }
    if (pane.scrolled && remaining > 0) {
        // The oldest row came before the view was full: what was under the edge comes up first,
        // then the rows below it follow.
        const float raised = std::min(remaining, state.overhang);
        state.overhang -= raised;
        remaining -= raised;
        if (raised > 0) {
            state.from_top = true;
            const float line_height = state.rows.front().paragraph->line_height();
            state.lines_below = static_cast<std::uint64_t>(std::ceil(state.overhang / line_height));
        }
        if (remaining > 0) fill_from_top(source, state, remaining);
    }
    source.keep_spare_rows(state);
    return max;
}

std::uint64_t terminal_pane_row_lines(const TerminalPane& pane, TerminalPaneState& state,
                                      const RowSpans& spans, float max_width, std::uint64_t index) {
    const auto lines_of = [](const RowLayout& row) {
        return std::max<std::uint64_t>(row.paragraph ? row.paragraph->line_count() : 1, 1);
    };
    const std::uint64_t count = state.rows.size();
    if (count > 0 && index <= state.bottom_index && state.bottom_index - index < count) {
        return lines_of(state.rows[state.bottom_index - index]);
    }
    const tb::TerminalRow* row = tb::find_row(pane.buffer, index);
    if (!row || !row->line) return 1;
    if (const SpanList* built = built_row_spans(spans, pane.buffer, index)) {
        for (const RowLayout& spare : state.spare) {
            if (spare.base_spans.get() == built->get()) return lines_of(spare);
        }
    }
    return terminal_pane_estimated_lines(pane.look, state, max_width, row->line->text.size());
}

std::uint64_t terminal_pane_estimated_lines(const TerminalLook& look, TerminalPaneState& state,
                                            float max_width, std::size_t text_bytes) {
    const float width = wrap_width(look, state, max_width);
    if (!state.char_width || state.char_width->first != look.generation) {
        state.char_width = std::pair{look.generation, measure_char_width(look)};
    }
    const float columns = std::floor(width / std::max(state.char_width->second, 1.0f));
    if (!(columns >= 1)) return 1;
    const auto per_line = static_cast<std::uint64_t>(columns);
    return std::max<std::uint64_t>((text_bytes + per_line - 1) / per_line, 1);
}

std::optional<TextPosition> terminal_pane_hit_test(const TerminalPaneState& state,
                                                   float pane_height, Point point) {
    // A row taller than the pane goes on above and below it, unseen: a point over a
    // neighbouring view must not select the text hidden there.
    if (point.y < 0 || point.y >= pane_height) return std::nullopt;
    float bottom = pane_height + state.overhang;
    for (std::size_t k = 0; k < state.rows.size(); ++k) {
        const TerminalParagraph& paragraph = *state.rows[k].paragraph;
        const float top = bottom - paragraph.height();
        if (point.y < top || point.y >= bottom) {
            bottom = top;
            continue;
        }
        const std::uint64_t row = state.bottom_index - k;
        const Point local{point.x, point.y - top};
        if (const auto offset = paragraph.offset_at(local)) return TextPosition{row, *offset};
        if (point.x < 0) return TextPosition{row, 0};
        const auto line = static_cast<std::size_t>(local.y / paragraph.line_height());
        if (paragraph.line_pieces(line).empty()) return std::nullopt;
        return TextPosition{row, paragraph.line_end_offset(line)};
    }
    return std::nullopt;
}

PaneOutcome terminal_pane_update(const TerminalPane& pane, TerminalPaneState& state,
                                 const canvas::Event& event, Rectangle bounds,
                                 std::optional<Point> cursor) {
    if (const auto* pressed = std::get_if<canvas::KeyPressed>(&event)) {
        return key(pane, state, *pressed);
    }
    if (const auto* changed = std::get_if<canvas::ModifiersChanged>(&event)) {
        state.modifiers = changed->modifiers;
        return {};
    }
    if (std::holds_alternative<canvas::CursorMoved>(event))
        return move(pane, state, bounds, cursor);
    if (const auto* down = std::get_if<canvas::ButtonPressed>(&event)) {
        if (down->button == canvas::MouseButton::Left) return press(pane, state, bounds, cursor);
        return {};
    }
    if (const auto* up = std::get_if<canvas::ButtonReleased>(&event)) {
        if (up->button == canvas::MouseButton::Left) return release(pane, state, bounds, cursor);
    }
    return {};
}

std::optional<tarvex_core::session::LinkTarget>
terminal_pane_link_at(const TerminalPane& pane, const TerminalPaneState& state, Rectangle bounds,
                      std::optional<Point> cursor) {
    if (!inside(bounds, cursor) || !pane.links || pane.buffer.link_rows == 0) return std::nullopt;
    const auto at = hit(state, bounds, cursor);
    if (!at) return std::nullopt;
    return tb::terminal_buffer_link_at(pane.buffer, at->row, at->offset);
}

canvas::Cursor terminal_pane_cursor(const TerminalPane& pane, const TerminalPaneState& state,
                                    Rectangle bounds, std::optional<Point> cursor) {
    if (!inside(bounds, cursor)) return canvas::Cursor::Default;
    if (terminal_pane_link_at(pane, state, bounds, cursor)) return canvas::Cursor::Pointer;
    return canvas::Cursor::Text;
}

void terminal_pane_draw(const TerminalPane& pane, const TerminalPaneState& state,
                        canvas::Frame& frame, Rectangle bounds, Rectangle viewport) {
    const auto visible = canvas::intersection(bounds, viewport);
    if (!visible) return;
    constexpr float kUnderlineDrop = 0.08f;
    const TerminalLook& look = pane.look;
    const float size = terminal_pixel_size(look);
    const float line_height = std::max(1.0f, look.line_height);
    const float underline_y = (line_height - size) * 0.5f + size - size * kUnderlineDrop;
    // The top row may stick out above the pane, and glyphs out of their boxes: nothing of
    // this view may paint over its neighbour view or the scrollbar.
    frame.push_clip(*visible);
    float bottom = bounds.y + bounds.height + state.overhang;
    for (const RowLayout& row : state.rows) {
        const TerminalParagraph& paragraph = *row.paragraph;
        const Point origin{bounds.x, bottom - paragraph.height()};
        bottom = origin.y;
        const auto& spans = *paragraph.spans();
        const TerminalParagraph::LineRange lines = paragraph.lines_showing(origin.y, *visible);
        const auto box_of = [&](const TerminalParagraph::Piece& piece) {
            return Rectangle{origin.x + piece.bounds.x, origin.y + piece.bounds.y,
                             piece.bounds.width, piece.bounds.height};
        };
        for (std::size_t line = lines.first; line < lines.end; ++line) {
            for (const TerminalParagraph::Piece& piece : paragraph.line_pieces(line)) {
                const Rectangle box = box_of(piece);
                const element::Span& span = spans[piece.span];
                const element::Color text_color = span.color.value_or(element::Color::white());
                if (span.highlight) {
                    if (const auto* color = std::get_if<element::Color>(&*span.highlight)) {
                        fill(frame, box, *visible, *color);
                    }
                }
                if (span.underline) {
                    fill(frame, {box.x, box.y + underline_y, box.width, 1}, *visible, text_color);
                }
            }
        }
        for (std::size_t line = lines.first; line < lines.end; ++line) {
            for (const TerminalParagraph::Piece& piece : paragraph.line_pieces(line)) {
                if (std::binary_search(row.selected_spans.begin(), row.selected_spans.end(),
                                       piece.span)) {
                    fill(frame, box_of(piece), *visible, look.selection);
                }
            }
        }
        frame.fill_paragraph(paragraph, origin, *visible);
    }
    frame.pop_clip();
}

} // namespace tarvex_ui::widgets::terminal_pane
