/*
 * Turns row heights into positions, and works out from them which rows a scroll offset shows,
 * where the scroll bar's thumb sits and how an event moves the offset. `RowLayout` holds the
 * running sums; the free functions take a `ListScroll` by value and return the changed copy, so
 * nothing is kept between calls. Offsets are raw pixels, but `rows_in_view` snaps them to a row
 * start, so `revealed` compares against the snapped top instead of the offset.
 */
#include "lists/row_list.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_toolkit::lists {
namespace {

// A wheel notch moves three lines of the list's first row's height, as Qt's own areas do.
constexpr float kLinesPerNotch = 3;
// Keeps the thumb of a long list tall enough to grab; `thumb_of` still caps it at the room.
constexpr float kMinThumb = 32;

// Catches NaN as well, which `std::clamp` would let through into the offset.
float pixels(float value) { return std::isfinite(value) && value > 0 ? value : 0; }

float max_offset(const RowLayout& layout, float room) {
    return std::max(0.0f, layout.total() - room);
}

float line_height(const RowLayout& layout) {
    return layout.empty() ? 0 : layout.height(0) + layout.spacing();
}

// The offset that puts the thumb's centre at `y` of the track.
float offset_for_pointer(const RowLayout& layout, float room, float y) {
    // Only the thumb's height matters here, so offset 0 will do. With room 100 and total 400 the
    // thumb is 32 high and travels 68; `y` = 50 puts its top at 34, half the travel, which gives
    // half of the maximum offset 300, so 150.
    const std::optional<Thumb> thumb = thumb_of(layout, 0, room);
    if (!thumb) return 0;
    const float travel = room - thumb->height;
    // A room of 32 or less is filled by the thumb, which leaves no travel to divide by.
    if (travel <= 0) return 0;
    const float at = std::clamp(y - thumb->height / 2, 0.0f, travel);
    return at / travel * max_offset(layout, room);
}

} // namespace

// Heights are cleaned before they are summed, so `tops_` never decreases, as the binary search in
// `row_at` needs. Heights 10, 20, 30 with spacing 2 give tops 0, 12, 34, 64.
RowLayout::RowLayout(std::vector<float> heights, float spacing)
    : heights_(std::move(heights)), spacing_(pixels(spacing)) {
    tops_.reserve(heights_.size() + 1);
    float top = 0;
    for (float& height : heights_) {
        height = pixels(height);
        top += height + spacing_;
        tops_.push_back(top);
    }
    // The last row has no spacing below it.
    if (!heights_.empty()) tops_.back() -= spacing_;
}

float RowLayout::top(std::size_t index) const {
    if (index >= heights_.size()) return tops_.back();
    return tops_[index];
}

std::size_t RowLayout::row_at(float y) const {
    if (heights_.empty() || y >= total()) return size();
    if (y < 0) return 0;
    // The first row whose next row starts below `y`.
    const auto next = std::upper_bound(tops_.begin() + 1, tops_.end() - 1, y);
    // With tops 0, 12, 34, 64 the search covers 12 and 34: `y` = 12 stops at 34, so row 1, and `y`
    // = 40 runs off the end, so row 2.
    return static_cast<std::size_t>(next - (tops_.begin() + 1));
}

RowWindow rows_in_view(const RowLayout& layout, float offset, float room) {
    room = pixels(room);
    if (layout.empty() || room == 0) return {};
    const float end = max_offset(layout, room);
    offset = std::clamp(pixels(offset), 0.0f, end);
    std::size_t first = layout.row_at(offset);
    if (offset >= end && end > 0) {
        // At the end the last row ends at the bottom: start at the first row that fits.
        first = layout.row_at(layout.total() - room);
        // With tops 0, 12, 34, 64 and room 40 the end offset is 24, inside row 1; starting there
        // would cut off the last row, so the window starts at row 2.
        if (layout.top(first) < layout.total() - room) ++first;
    }
    std::size_t last = first;
    // Measured from the snapped top, not from `offset`, because the first row is drawn whole. A
    // row that only partly fits at the bottom still counts.
    const float bottom = layout.top(first) + room;
    while (last < layout.size() && layout.top(last) < bottom)
        ++last;
    return {first, last};
}

std::optional<Thumb> thumb_of(const RowLayout& layout, float offset, float room) {
    room = pixels(room);
    const float total = layout.total();
    if (room == 0 || total <= room) return std::nullopt;
    const float height = std::min(room, std::max(kMinThumb, room * room / total));
    const float end = max_offset(layout, room);
    // `end` is above 0 here, since a list that fits has already returned.
    const float share = std::clamp(pixels(offset), 0.0f, end) / end;
    return Thumb{.top = share * (room - height), .height = height};
}

ListScroll clamped(ListScroll scroll, const RowLayout& layout) {
    scroll.offset = std::clamp(pixels(scroll.offset), 0.0f, max_offset(layout, scroll.room));
    return scroll;
}

ListScroll scrolled(ListScroll scroll, const ListEvent& event, const RowLayout& layout) {
    if (const auto* wheel = std::get_if<list_event::Wheel>(&event)) {
        const float y = std::isfinite(wheel->delta.y) ? wheel->delta.y : 0;
        // Turning the wheel away from the user (positive) goes up the list.
        const float moved = wheel->delta.unit == element::ScrollDelta::Unit::Lines
                                ? y * kLinesPerNotch * line_height(layout)
                                : y;
        scroll.offset -= moved;
    } else if (const auto* resized = std::get_if<list_event::Resized>(&event)) {
        scroll.room = pixels(resized->size.height);
    } else if (const auto* pointer = std::get_if<list_event::BarPointer>(&event)) {
        scroll.pointer = std::isfinite(pointer->y) ? pointer->y : 0;
        if (scroll.dragging) {
            scroll.offset = offset_for_pointer(layout, scroll.room, scroll.pointer);
        }
    } else if (std::holds_alternative<list_event::BarPressed>(event)) {
        // The press carries no position: it uses the one stored by the last `BarPointer`, so a
        // move has to arrive before it.
        scroll.dragging = true;
        scroll.offset = offset_for_pointer(layout, scroll.room, scroll.pointer);
    } else if (std::holds_alternative<list_event::BarReleased>(event)) {
        scroll.dragging = false;
    }
    return clamped(scroll, layout);
}

ListScroll revealed(ListScroll scroll, std::size_t index, const RowLayout& layout) {
    scroll = clamped(scroll, layout);
    if (index >= layout.size()) return scroll;
    const float top = layout.top(index);
    const float bottom = top + layout.height(index);
    const float shown_top = layout.top(rows_in_view(layout, scroll.offset, scroll.room).first);
    // Before the first `Resized` the room is 0 and no bottom edge is known, so the row simply goes
    // to the top.
    if (top < shown_top || scroll.room == 0) {
        scroll.offset = top;
        return clamped(scroll, layout);
    }
    if (bottom <= shown_top + scroll.room) return scroll;
    // Rows start whole at the top: the first row from which the row still ends in the room.
    std::size_t first = layout.row_at(bottom - scroll.room);
    if (layout.top(first) < bottom - scroll.room) ++first;
    // A row taller than the room would push `first` past it; `min` starts at the row itself.
    scroll.offset = layout.top(std::min(first, index));
    return clamped(scroll, layout);
}

} // namespace tarvex_toolkit::lists
