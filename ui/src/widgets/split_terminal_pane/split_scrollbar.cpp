#include "widgets/split_terminal_pane/split_scrollbar.hpp"

#include <algorithm>

namespace tarvex_ui::widgets::split_terminal_pane {

namespace {

namespace element = tarvex_toolkit::element;
using element::Point;
using element::Rectangle;

constexpr float kMinThumb = 32;

bool over_thumb(const ScrollbarState& state, Point origin, std::optional<Point> cursor) {
    if (!cursor) return false;
    const Rectangle thumb{origin.x + state.thumb.x, origin.y + state.thumb.y, state.thumb.width,
                          state.thumb.height};
    return thumb.contains(*cursor);
}

} // namespace

void layout_scrollbar(const SplitScrollbar& bar, ScrollbarState& state, float track) {
    const float range = std::max(bar.end - bar.start, 1.0f);
    const float page_share = std::clamp(bar.page / range, 0.0f, 1.0f);
    const float position_share = std::clamp((bar.value - bar.start) / range, 0.0f, 1.0f);
    const float height = std::max(page_share * track, std::min(track, kMinThumb));
    state.thumb = {0, position_share * (track - height), kScrollbarWidth, height};
}

ScrollbarOutcome scrollbar_update(const SplitScrollbar& bar, ScrollbarState& state,
                                  PointerEvent event, Point origin, float track,
                                  std::optional<Point> cursor) {
    switch (event) {
    case PointerEvent::Pressed: {
        if (!cursor) return {};
        if (!over_thumb(state, origin, cursor)) {
            const Rectangle rail{origin.x, origin.y, kScrollbarWidth, track};
            if (!rail.contains(*cursor)) return {};
            const bool above = cursor->y < origin.y + state.thumb.y;
            return {.scroll_to = std::nullopt, .pages = above ? -1 : 1, .capture = true};
        }
        state.dragging = true;
        state.grab_offset = cursor->y - (origin.y + state.thumb.y);
        return {.scroll_to = std::nullopt, .pages = 0, .capture = true};
    }
    case PointerEvent::Moved: {
        if (!state.dragging || !cursor) return {};
        const float free = track - state.thumb.height;
        const float grabbed = std::max(cursor->y - state.grab_offset - origin.y, 0.0f);
        const float value =
            bar.start + (bar.end - bar.start) * std::min(grabbed, free) / std::max(free, 1.0f);
        return {.scroll_to = value, .pages = 0, .capture = true};
    }
    case PointerEvent::Released:
        if (!state.dragging) return {};
        state.dragging = false;
        return {.scroll_to = std::nullopt, .pages = 0, .capture = true};
    }
    return {};
}

void draw_scrollbar(const ScrollbarState& state, tarvex_toolkit::canvas::Frame& frame, Point origin,
                    std::optional<Point> cursor) {
    constexpr float kRadius = 3;
    const bool lit = state.dragging || over_thumb(state, origin, cursor);
    const Rectangle thumb{origin.x + state.thumb.x, origin.y + state.thumb.y, state.thumb.width,
                          state.thumb.height};
    frame.fill(
        tarvex_toolkit::canvas::Path::rounded_rectangle(thumb, element::Radius::all(kRadius)),
        element::Color::rgba(1, 1, 1, lit ? 0.2 : 0.1));
}

} // namespace tarvex_ui::widgets::split_terminal_pane
