#pragma once

#include "canvas/frame.hpp"
#include "element/geometry.hpp"

#include <optional>

namespace tarvex_ui::widgets::split_terminal_pane {

/// Width of the scrollbar beside the terminal views.
inline constexpr float kScrollbarWidth = 12;

/// The scrollbar's range in rows: from the oldest kept row to the newest.
struct SplitScrollbar {
    float start = 0;
    float end = 0;
    /// Rows that fit in the pane.
    float page = 0;
    /// Row shown at the bottom.
    float value = 0;
};

/// Drag state and thumb geometry, relative to the scrollbar's origin.
struct ScrollbarState {
    bool dragging = false;
    float grab_offset = 0;
    tarvex_toolkit::element::Rectangle thumb;
};

/// Places the thumb on a track of `track` pixels; the thumb is never shorter than 32
/// pixels unless the track is.
void layout_scrollbar(const SplitScrollbar& bar, ScrollbarState& state, float track);

/// What a pointer event did to the scrollbar.
struct ScrollbarOutcome {
    /// A row value to scroll to.
    std::optional<float> scroll_to;
    /// Pages to scroll, as Page Up (-1) and Page Down (+1) do.
    int pages = 0;
    bool capture = false;
};

enum class PointerEvent { Pressed, Moved, Released };

/// Thumb dragging; `cursor` and `origin` in the same coordinates. A press on the track
/// above or below the thumb pages toward it.
ScrollbarOutcome scrollbar_update(const SplitScrollbar& bar, ScrollbarState& state,
                                  PointerEvent event, tarvex_toolkit::element::Point origin,
                                  float track,
                                  std::optional<tarvex_toolkit::element::Point> cursor);

/// The thumb, brighter while hovered or dragged.
void draw_scrollbar(const ScrollbarState& state, tarvex_toolkit::canvas::Frame& frame,
                    tarvex_toolkit::element::Point origin,
                    std::optional<tarvex_toolkit::element::Point> cursor);

} // namespace tarvex_ui::widgets::split_terminal_pane
