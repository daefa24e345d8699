// One terminal pane: wrapping the buffer's rows to the pane's width, drawing the rows in view,
// the pointer's selection and the keys it takes.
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

float char_width_of(const TerminalLook& look, TerminalPaneState& state) {
    if (!state.char_width || state.char_width->first != look.generation) {
        state.char_width = std::pair{look.generation, measure_char_width(look)};
    }
    return state.char_width->second;
}

float wrap_width(const TerminalLook& look, TerminalPaneState& state, float max_width) {
    if (!look.line_length) return max_width;
    const float limit = static_cast<float>(*look.line_length) * char_width_of(look, state);
    return std::isnan(limit) ? max_width : std::min(max_width, limit);
}

/// Display lines `text_bytes` bytes take at `width`, at `char_width` a byte; at least 1.
std::uint64_t lines_at(float width, float char_width, std::size_t text_bytes) {
    const float columns = std::floor(width / std::max(char_width, 1.0f));
    if (!(columns >= 1)) return 1;
    const auto per_line = static_cast<std::uint64_t>(columns);
    return std::max<std::uint64_t>((text_bytes + per_line - 1) / per_line, 1);
}

/// Display lines of section `section` of `entry`: as laid out at `width`, else estimated.
std::uint64_t section_lines(const RowSpans::Entry& entry, std::size_t section, float width,
                            float char_width) {
    if (entry.lines_width == width && entry.lines[section] != 0) return entry.lines[section];
    return lines_at(width, char_width, entry.bounds[section + 1] - entry.bounds[section]);
}

/// Display lines that cover `pixels`, and one to spare.
std::uint64_t lines_in(float pixels, float line_height) {
    return static_cast<std::uint64_t>(std::ceil(std::max(pixels, 0.0f) / line_height)) + 1;
}

std::optional<Range> row_range(const tb::TerminalSelection& selection, std::uint64_t row) {
    const auto bounds = tb::selection_bounds(selection);
    if (!bounds || row < bounds->first.row || row > bounds->second.row) return std::nullopt;
    return Range{row == bounds->first.row ? bounds->first.offset : 0,
                 row == bounds->second.row ? bounds->second.offset : kToRowEnd};
}

/// The part of the row's selected `range` that falls in bytes [start, end) of its text, from
/// `start`; a whole row (`start` 0, `end` its length) keeps the range as it is.
std::optional<Range> part_range(std::optional<Range> range, std::uint64_t start, std::uint64_t end,
                                std::uint64_t row_bytes) {
    if (!range || (start == 0 && end == row_bytes)) return range;
    const bool to_end = range->second == kToRowEnd || range->second >= end;
    if ((!to_end && range->second <= start) || range->first >= end) return std::nullopt;
    return Range{range->first > start ? range->first - start : 0,
                 to_end ? kToRowEnd : range->second - start};
}

/// Selects `range` of `part`: its base spans, cut where a partial selection starts and ends,
/// are what the part shows.
const SpanList& select(RowPart& part, std::optional<Range> range) {
    part.selected = range;
    part.selected_spans.clear();
    part.split_spans = nullptr;
    if (range && *range == Range{0, kToRowEnd}) {
        for (std::size_t i = 0; i < part.base_spans->size(); ++i) {
            part.selected_spans.push_back(i);
        }
    } else if (range) {
        spans::SelectionSpans cut =
            spans::build_terminal_spans(part.base_spans, range->first, range->second);
        part.split_spans = std::move(cut.spans);
        part.selected_spans = std::move(cut.selected);
        return part.split_spans;
    }
    return part.base_spans;
}

RowPart new_row_part(const SpanList& base, std::optional<Range> range, const TerminalLook& look,
                     float width) {
    RowPart part{.base_spans = base, .generation = look.generation, .width = width};
    part.paragraph =
        std::make_shared<TerminalParagraph>(select(part, range), paragraph_style(look), width);
    return part;
}

/// Keeps the long rows of `left` (laid out before, not shown now) as the state's spare rows,
/// those shown last first, with the parts of them not taken again.
void keep_spare_rows(std::vector<RowLayout>& left, TerminalPaneState& state,
                     std::uint64_t generation) {
    for (RowLayout& row : left) {
        if (row.text_bytes < kLongRowBytes) continue;
        // Taken parts were moved from; a new look lays every row out again anyway.
        std::erase_if(row.parts, [generation](const RowPart& part) {
            return !part.paragraph || part.generation != generation;
        });
        // Parts of one row left in several earlier layouts are kept together.
        const auto kept = std::ranges::find(state.spare, row.index, &RowLayout::index);
        if (kept == state.spare.end() && state.spare.size() == kSpareRows) continue;
        RowLayout& spare = kept == state.spare.end()
                               ? state.spare.emplace_back(RowLayout{.index = row.index,
                                                                    .text_bytes = row.text_bytes,
                                                                    .line_height = row.line_height})
                               : *kept;
        for (RowPart& part : row.parts) {
            if (spare.parts.size() == kSpareSections) break;
            spare.parts.push_back(std::move(part));
        }
    }
    std::erase_if(state.spare, [](const RowLayout& row) { return row.parts.empty(); });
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

/// Which display lines of a row a layout pass shows: `skip` lines from its bottom (its top,
/// `from_top`), then `count`.
struct ShownLines {
    std::uint64_t skip = 0;
    std::uint64_t count = 1;
    bool from_top = false;
    /// A line, counted from the bottom, that stays on its text: where the section holding it is
    /// laid out for the first time and takes other than its estimated lines, the line keeps
    /// its distance to the nearer end of the section, and the shown lines move with it.
    std::uint64_t* anchor = nullptr;
};

/// Where line `at` from the bottom of a section from line `from`, estimated at `guessed` lines,
/// goes when the section takes `lines`: as far from the nearer end as before.
std::uint64_t kept_place(std::uint64_t at, std::uint64_t from, std::uint64_t guessed,
                         std::uint64_t lines) {
    const std::uint64_t above_bottom = at - from;
    const std::uint64_t below_top = guessed - 1 - above_bottom;
    if (above_bottom <= below_top) return from + std::min(above_bottom, lines - 1);
    return from + lines - 1 - std::min(below_top, lines - 1);
}

/// Moves `shown`'s anchor, with its lines, where it lies in the section from line `from`
/// (from the bottom) that was estimated at `guessed` lines and took `lines`.
void move_anchor(ShownLines& shown, std::uint64_t from, std::uint64_t guessed,
                 std::uint64_t lines) {
    std::uint64_t* anchor = shown.anchor;
    if (!anchor || shown.from_top || *anchor < from || *anchor >= from + guessed) return;
    const std::uint64_t moved = kept_place(*anchor, from, guessed, lines);
    shown.skip = moved >= *anchor ? shown.skip + (moved - *anchor)
                                  : shown.skip - std::min(shown.skip, *anchor - moved);
    *anchor = moved;
}

/// Row layouts for one layout pass, taking over the previous pass's paragraphs of rows that
/// did not change. Rows move up as output arrives, so earlier layouts are found by their span
/// list, not their index.
class RowSource {
public:
    /// Takes over the rows of the previous pass and the state's spare rows.
    RowSource(const TerminalPane& pane, TerminalPaneState& state, RowSpans& spans, float width)
        : pane_(pane), spans_(spans), previous_(std::move(state.rows)), width_(width),
          char_width_(char_width_of(pane.look, state)),
          line_height_(paragraph_style(pane.look).line_height) {
        std::move(state.spare.begin(), state.spare.end(), std::back_inserter(previous_));
        state.spare.clear();
        for (std::size_t i = 0; i < previous_.size(); ++i) {
            for (std::size_t j = 0; j < previous_[i].parts.size(); ++j) {
                by_spans_.emplace(previous_[i].parts[j].base_spans.get(), std::pair{i, j});
            }
        }
    }

    std::uint64_t oldest_index() const { return tb::oldest_row_index(pane_.buffer); }
    std::uint64_t newest_index() const { return pane_.buffer.total; }
    float line_height() const { return line_height_; }

    /// The layout of kept row `index`: all of a short row; of a long row, the sections that
    /// hold the `shown` lines, the others counted as they were laid out or estimated.
    RowLayout take(std::uint64_t index, ShownLines shown) {
        RowSpans::Entry& entry = row_spans_entry(spans_, pane_.buffer, index);
        const std::size_t sections = entry.bounds.size() - 1;
        if (entry.lines_width != width_) {
            entry.lines.assign(sections, 0);
            entry.lines_width = width_;
        }
        RowLayout row{
            .index = index, .text_bytes = entry.bounds.back(), .line_height = line_height_};
        // Lines from the shown end of the row to the section looked at.
        std::uint64_t passed = 0;
        for (std::size_t k = 0; k < sections; ++k) {
            const std::size_t section = shown.from_top ? k : sections - 1 - k;
            std::uint64_t lines = section_lines(entry, section, width_, char_width_);
            if (passed + lines > shown.skip && passed < shown.skip + shown.count) {
                const bool estimated = entry.lines[section] == 0;
                const std::uint64_t guessed = lines;
                RowPart part = take_part(index, entry, section);
                lines = std::max<std::uint64_t>(part.paragraph->line_count(), 1);
                entry.lines[section] = lines;
                if (estimated) move_anchor(shown, passed, guessed, lines);
                part.first_line = shown.from_top ? passed : passed + lines;
                row.parts.push_back(std::move(part));
            }
            passed += lines;
        }
        row.line_count = passed;
        if (row.parts.empty()) {
            // The row has fewer lines than were skipped: its top shows.
            return take(index, {.skip = passed - 1, .count = shown.count, .anchor = shown.anchor});
        }
        if (!shown.from_top) {
            std::reverse(row.parts.begin(), row.parts.end());
            for (RowPart& part : row.parts)
                part.first_line = passed - part.first_line;
        }
        return row;
    }

    /// Keeps the long rows laid out before and not taken this pass as the state's spare rows.
    void keep_spare_rows(TerminalPaneState& state) {
        terminal_pane::keep_spare_rows(previous_, state, pane_.look.generation);
    }

private:
    /// Section `section` of row `index`, laid out.
    RowPart take_part(std::uint64_t index, const RowSpans::Entry& entry, std::size_t section) {
        const SpanList& spans =
            row_spans_of(spans_, pane_.buffer, index, pane_.look.resolve, section);
        const std::uint64_t start = entry.bounds[section];
        const std::optional<Range> range =
            part_range(row_range(pane_.selection, index), start, entry.bounds[section + 1],
                       entry.bounds.back());
        RowPart part = reused_part(spans, range);
        part.section = section;
        part.byte_start = start;
        return part;
    }

    RowPart reused_part(const SpanList& spans, std::optional<Range> range) {
        const auto found = by_spans_.find(spans.get());
        if (found == by_spans_.end()) return new_row_part(spans, range, pane_.look, width_);
        RowPart& kept = previous_[found->second.first].parts[found->second.second];
        const bool reusable = kept.generation == pane_.look.generation && kept.paragraph;
        if (!reusable) return new_row_part(spans, range, pane_.look, width_);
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

    const TerminalPane& pane_;
    RowSpans& spans_;
    std::vector<RowLayout> previous_;
    /// Each previous part by its span list: (row, part) in `previous_`.
    std::unordered_map<const void*, std::pair<std::size_t, std::size_t>> by_spans_;
    float width_;
    float char_width_;
    float line_height_;
};

/// Goes on below the bottom row of a scrolled view that showed the oldest row with
/// `remaining` pixels to spare, until the view is full or the newest row is in.
void fill_from_top(RowSource& source, TerminalPaneState& state, float remaining) {
    std::vector<RowLayout> below;
    // An anchor left below evicted rows has nothing above it: the oldest kept row is next.
    std::uint64_t index = std::max(state.bottom_index + 1, source.oldest_index());
    for (; index <= source.newest_index() && remaining > 0; ++index) {
        below.push_back(source.take(
            index, {.count = lines_in(remaining, source.line_height()), .from_top = true}));
        remaining -= below.back().height();
    }
    if (!below.empty()) state.bottom_index = index - 1;
    state.rows.insert(state.rows.begin(), std::make_move_iterator(below.rbegin()),
                      std::make_move_iterator(below.rend()));
    state.from_top = true;
    state.overhang = -remaining;
    state.lines_below = 0;
    if (state.overhang > 0 && !state.rows.empty()) {
        const float line_height = state.rows.front().line_height;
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

/// Highlights, link underlines, the selection, then the text of `part`, its top-left corner at
/// `origin`, within `visible`.
void draw_part(const TerminalLook& look, const RowPart& part, canvas::Frame& frame, Point origin,
               Rectangle visible) {
    constexpr float kUnderlineDrop = 0.08f;
    const float size = terminal_pixel_size(look);
    const float line_height = std::max(1.0f, look.line_height);
    const float underline_y = (line_height - size) * 0.5f + size - size * kUnderlineDrop;
    const TerminalParagraph& paragraph = *part.paragraph;
    const auto& spans = *paragraph.spans();
    const TerminalParagraph::LineRange lines = paragraph.lines_showing(origin.y, visible);
    const auto box_of = [&](const TerminalParagraph::Piece& piece) {
        return Rectangle{origin.x + piece.bounds.x, origin.y + piece.bounds.y, piece.bounds.width,
                         piece.bounds.height};
    };
    for (std::size_t line = lines.first; line < lines.end; ++line) {
        for (const TerminalParagraph::Piece& piece : paragraph.line_pieces(line)) {
            const Rectangle box = box_of(piece);
            const element::Span& span = spans[piece.span];
            const element::Color text_color = span.color.value_or(element::Color::white());
            if (span.highlight) {
                if (const auto* color = std::get_if<element::Color>(&*span.highlight)) {
                    fill(frame, box, visible, *color);
                }
            }
            if (span.underline) {
                fill(frame, {box.x, box.y + underline_y, box.width, 1}, visible, text_color);
            }
        }
    }
    for (std::size_t line = lines.first; line < lines.end; ++line) {
        for (const TerminalParagraph::Piece& piece : paragraph.line_pieces(line)) {
            if (std::binary_search(part.selected_spans.begin(), part.selected_spans.end(),
                                   piece.span)) {
                fill(frame, box_of(piece), visible, look.selection);
            }
        }
    }
    frame.fill_paragraph(paragraph, origin, visible);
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
    const std::uint64_t view_lines = lines_in(max.height, source.line_height());
    const std::uint64_t oldest = tb::oldest_row_index(buffer);
    std::uint64_t anchor = pane.lines_below;
    for (std::uint64_t index = state.bottom_index; index >= oldest && index > 0; --index) {
        if (remaining < 0) break;
        ShownLines shown{.count = lines_in(remaining, source.line_height())};
        if (state.rows.empty() && pane.scrolled) {
            // What lies under the edge may come up when the rows above run out: a view's
            // worth of it is laid out too.
            shown.skip = anchor - std::min(anchor, view_lines);
            shown.count = view_lines + anchor - shown.skip;
            shown.anchor = &anchor;
        }
        state.rows.push_back(source.take(index, shown));
        const RowLayout& row = state.rows.back();
        remaining -= row.height();
        if (state.rows.size() == 1 && pane.scrolled && anchor > 0) {
            // The anchor row's last lines lie under the bottom edge.
            state.lines_below = std::min<std::uint64_t>(anchor, row.line_count - 1);
            state.overhang = static_cast<float>(state.lines_below) * row.line_height;
            remaining += state.overhang;
        }
    }
    state.anchor_lines_below = pane.scrolled ? anchor : 0;
    if (pane.scrolled && remaining > 0) {
        // The oldest row came before the view was full: what was under the edge comes up first,
        // then the rows below it follow.
        const float raised = std::min(remaining, state.overhang);
        state.overhang -= raised;
        remaining -= raised;
        if (raised > 0) {
            state.from_top = true;
            const float line_height = state.rows.front().line_height;
            state.lines_below = static_cast<std::uint64_t>(std::ceil(state.overhang / line_height));
        }
        if (remaining > 0) fill_from_top(source, state, remaining);
    }
    source.keep_spare_rows(state);
    return max;
}

std::uint64_t terminal_pane_row_lines(const TerminalPane& pane, TerminalPaneState& state,
                                      const RowSpans& spans, float max_width, std::uint64_t index) {
    const std::uint64_t count = state.rows.size();
    if (count > 0 && index <= state.bottom_index && state.bottom_index - index < count) {
        return std::max<std::uint64_t>(state.rows[state.bottom_index - index].line_count, 1);
    }
    const tb::TerminalRow* row = tb::find_row(pane.buffer, index);
    if (!row || !row->line) return 1;
    const float width = wrap_width(pane.look, state, max_width);
    const float char_width = char_width_of(pane.look, state);
    const RowSpans::Entry* entry = built_row_entry(spans, pane.buffer, index);
    if (!entry || entry->bounds.size() <= 2) {
        return lines_at(width, char_width, row->line->text.size());
    }
    // As a layout counts it: the sections laid out at this width as they were, the others
    // each estimated.
    std::uint64_t lines = 0;
    for (std::size_t section = 0; section + 1 < entry->bounds.size(); ++section) {
        lines += section_lines(*entry, section, width, char_width);
    }
    return lines;
}

std::uint64_t terminal_pane_estimated_lines(const TerminalLook& look, TerminalPaneState& state,
                                            float max_width, std::size_t text_bytes) {
    return lines_at(wrap_width(look, state, max_width), char_width_of(look, state), text_bytes);
}

std::optional<TextPosition> terminal_pane_hit_test(const TerminalPaneState& state,
                                                   float pane_height, Point point) {
    // A row taller than the pane goes on above and below it, unseen: a point over a
    // neighbouring view must not select the text hidden there.
    if (point.y < 0 || point.y >= pane_height) return std::nullopt;
    float bottom = pane_height + state.overhang;
    for (std::size_t k = 0; k < state.rows.size(); ++k) {
        const RowLayout& row = state.rows[k];
        const float top = bottom - row.height();
        if (point.y < top || point.y >= bottom) {
            bottom = top;
            continue;
        }
        const std::uint64_t index = state.bottom_index - k;
        for (const RowPart& part : row.parts) {
            const TerminalParagraph& paragraph = *part.paragraph;
            const float part_top = top + static_cast<float>(part.first_line) * row.line_height;
            if (point.y < part_top || point.y >= part_top + paragraph.height()) continue;
            const Point local{point.x, point.y - part_top};
            if (const auto offset = paragraph.offset_at(local)) {
                return TextPosition{index, part.byte_start + *offset};
            }
            if (point.x < 0) return TextPosition{index, 0};
            const auto line = static_cast<std::size_t>(local.y / paragraph.line_height());
            if (paragraph.line_pieces(line).empty()) return std::nullopt;
            return TextPosition{index, part.byte_start + paragraph.line_end_offset(line)};
        }
        return std::nullopt;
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
    const TerminalLook& look = pane.look;
    // The top row may stick out above the pane, and glyphs out of their boxes: nothing of
    // this view may paint over its neighbour view or the scrollbar.
    frame.push_clip(*visible);
    float bottom = bounds.y + bounds.height + state.overhang;
    for (const RowLayout& row : state.rows) {
        const float top = bottom - row.height();
        bottom = top;
        for (const RowPart& part : row.parts) {
            const float part_top = top + static_cast<float>(part.first_line) * row.line_height;
            draw_part(look, part, frame, {bounds.x, part_top}, *visible);
        }
    }
    frame.pop_clip();
}

} // namespace tarvex_ui::widgets::terminal_pane
