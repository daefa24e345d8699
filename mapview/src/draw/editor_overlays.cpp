/*
 * Draws the editor's additions to the map: the dotted grid, accent outlines around selected items,
 * the preview of the gesture under way, resize handles and the ghost of a room about to be added.
 * draw_editor_overlays paints the selection first, then the preview for the current gesture, then
 * handles and ghost, so later parts lie on top. Coordinates are map units, so the caller must have
 * pushed the view transform; only the cursor and the bounds arrive in window pixels. The grid has
 * its own entry point because it has to be painted before the map's contents.
 */
#include "draw/editor_overlays.hpp"

#include "paint/painters.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarvex_mapview::draw {

namespace {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
namespace gs = input::gesture;
using element::Point;

// Grid dots are absent up to the first zoom and fade in until the second, where they reach
// kGridDotAlpha.
constexpr float kGridDotsFrom = 20;
constexpr float kGridDotsFull = 50;
constexpr float kGridDotAlpha = 0.05F;
// Half the side of a room's highlight: 0.62 units across, a little outside the 0.5 of a ghost
// room.
constexpr float kSelectionHalf = 0.31F;
// In screen pixels; divided by the zoom where it is used, so handles keep their size on screen.
constexpr float kHandlePixels = 8;

canvas::Stroke accent_stroke(element::Color accent, float width) {
    return {.paint = accent,
            .width = width,
            .cap = canvas::LineCap::Butt,
            .join = canvas::LineJoin::Round};
}

/// Saturating float to integer, NaN as 0.
std::int64_t saturate(double value) {
    // Tested first, because clamp lets NaN through and converting NaN to an integer is undefined.
    if (std::isnan(value)) return 0;
    // Held as a double, since a float cannot represent this limit exactly.
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::clamp(value, -kMax, kMax));
}

void fill_and_stroke(canvas::Frame& frame, const canvas::Path& path, element::Color accent,
                     float fill_alpha) {
    // Filled first, so the opaque outline lies over the translucent fill.
    frame.fill(path, accent.scale_alpha(fill_alpha));
    frame.stroke(path, accent_stroke(accent, 1));
}

// `at` is the centre of the room, not its corner.
canvas::Path ghost_room(Point at) {
    return canvas::Path::rounded_rectangle({at.x - 0.25F, at.y - 0.25F, 0.5F, 0.5F},
                                           element::Radius::all(0.1));
}

// The corners may come in any order, as a drag can go any way: (3, 1) and (1, 4) give a box at (1,
// 1) of 2 by 3.
element::Rectangle spanned(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

/// What a selected label's outline goes around: its box and its text, which may spill out of
/// the box (a label made by a click has a box of half a unit).
element::Rectangle label_outline(const map::Label& label) {
    const element::Rectangle box = view::box_of(label);
    const element::Rectangle text = paint::label_text_box(label);
    // Without this, an empty text box would still stretch the outline to its position. The negated
    // comparisons catch NaN as well.
    if (!(text.width > 0) || !(text.height > 0)) return box;
    const float left = std::min(box.x, text.x);
    const float top = std::min(box.y, text.y);
    const float right = std::max(box.x + box.width, text.x + text.width);
    const float bottom = std::max(box.y + box.height, text.y + text.height);
    return {left, top, right - left, bottom - top};
}

/// Each selected item still in the area, highlighted; with `full`, painted as well.
void draw_selected(canvas::Frame& frame, const OverlayInputs& in, bool full) {
    // An item no longer found in the area is passed over, so the selection may name things that
    // are gone. Each highlight is drawn after its item to stay on top.
    for (const view::MapItem& item : in.state.selection) {
        switch (item.kind) {
        case view::MapItem::Kind::Room:
            if (const maps::model::SharedRoom room =
                    maps::model::area_find_room(in.area, item.room_number)) {
                if (full) paint::draw_room(frame, *room, 1, true);
                draw_room_selection(frame, room->x, room->y, in.accent);
            }
            break;
        case view::MapItem::Kind::Label:
            if (const map::Label* label = view::find_by_id(in.area.labels, item.id)) {
                if (full) paint::draw_label(frame, *label, 1, true);
                draw_item_outline(frame, label_outline(*label), in.accent);
            }
            break;
        case view::MapItem::Kind::Shape:
            if (const map::Shape* shape = view::find_by_id(in.area.shapes, item.id)) {
                if (full) paint::draw_shape(frame, *shape, 1, true);
                draw_item_outline(frame, view::box_of(*shape), in.accent);
            }
            break;
        }
    }
}

void draw_exit_preview(canvas::Frame& frame, const OverlayInputs& in, const gs::DraggingExit& g,
                       const input::Modifiers& modifiers) {
    const auto hit = input::map_view_room_at(in.state, g.current);
    // While the pointer is still over the source room there is no target: the line follows the
    // pointer unsnapped and the marks at its end are left out.
    const bool own = hit && hit->first == g.source;
    // Three cases: over the source the raw pointer, over another room the point reported for that
    // room, over empty space the snapped pointer.
    const Point end = own ? g.current : hit ? hit->second : input::snap(g.current, modifiers);
    frame.stroke(canvas::Path::line(g.source_centre, end), accent_stroke(in.accent, 2));
    frame.push();
    frame.translate({end.x, end.y});
    // The arrowhead has its tip at the origin and points along +x, so turning it by the line's
    // angle makes it point away from the source. If both ends coincide, atan2 gives 0 and it
    // points along +x.
    frame.rotate(std::atan2(end.y - g.source_centre.y, end.x - g.source_centre.x));
    frame.fill(canvas::Path::polygon({{0, 0}, {-0.1F, 0.1F}, {-0.1F, -0.1F}}), in.accent);
    frame.pop();
    // Placed after the pop, so leaving early keeps the frame's stack balanced.
    if (own) return;
    if (hit) {
        draw_room_selection(frame, end.x, end.y, in.accent);
    } else {
        fill_and_stroke(frame, ghost_room(end), in.accent, 0.3F);
    }
}

} // namespace

void draw_grid_dots(canvas::Frame& frame, const element::Rectangle& visible, float zoom) {
    // Also keeps the number of dots down: just above zoom 20, a canvas of 1920 by 1080 needs about
    // 96 by 54. A NaN zoom draws nothing.
    if (!(zoom > kGridDotsFrom)) return;
    // The 30 is kGridDotsFull - kGridDotsFrom and must follow them. At zoom 35 the alpha is 15 /
    // 30 * 0.05 = 0.025.
    const float alpha =
        zoom > kGridDotsFull ? kGridDotAlpha : (zoom - kGridDotsFrom) / 30 * kGridDotAlpha;
    const element::Color white = element::Color::white().scale_alpha(alpha);
    // Whole map units, with the end left out: a view from -2.5 to 2.5 gives dots at -3 to 2.
    // Saturating keeps the conversion defined for huge or NaN translations.
    const std::int64_t x0 = saturate(std::floor(visible.x));
    const std::int64_t x1 = saturate(std::ceil(visible.x + visible.width));
    const std::int64_t y0 = saturate(std::floor(visible.y));
    const std::int64_t y1 = saturate(std::ceil(visible.y + visible.height));
    // Kept from draw to draw, so the list keeps its room.
    thread_local std::vector<Point> dots;
    dots.clear();
    for (std::int64_t ix = x0; ix < x1; ++ix) {
        for (std::int64_t iy = y0; iy < y1; ++iy) {
            dots.push_back({static_cast<float>(ix), static_cast<float>(iy)});
        }
    }
    // Built once and stamped at every point, rather than making a path for each dot.
    static const canvas::Path kDot = canvas::Path::circle({0, 0}, 0.1F);
    frame.draw_stamps({.path = kDot, .fill = white}, dots);
}

// `x` and `y` are the room's centre.
void draw_room_selection(canvas::Frame& frame, float x, float y, element::Color accent) {
    frame.stroke(canvas::Path::rounded_rectangle({x - kSelectionHalf, y - kSelectionHalf,
                                                  2 * kSelectionHalf, 2 * kSelectionHalf},
                                                 element::Radius::all(0.1)),
                 accent_stroke(accent, 2));
}

void draw_item_outline(canvas::Frame& frame, const element::Rectangle& box, element::Color accent) {
    frame.stroke(canvas::Path::rectangle(box), accent_stroke(accent, 2));
}

void draw_editor_overlays(canvas::Frame& frame, const OverlayInputs& in) {
    using tarvex_platform::variant::Overloaded;
    // Stands in for a null interaction, so the code below need not test for one.
    static const input::MapInteraction kIdle{};
    const input::MapInteraction& interaction = in.interaction ? *in.interaction : kIdle;
    const input::Modifiers& modifiers = interaction.modifiers;
    const auto* moving = std::get_if<gs::MovingSelection>(&interaction.gesture);
    if (moving) {
        // The distance is snapped, not each item's position, so the selected items keep their
        // places relative to one another.
        const Point delta = input::snap(
            {moving->current.x - moving->start.x, moving->current.y - moving->start.y}, modifiers);
        frame.push();
        frame.translate({delta.x, delta.y});
        // Painted in full because draw_map_geometry leaves these items out of the shown level
        // during the move; otherwise they are already there and need only the highlight.
        draw_selected(frame, in, true);
        frame.pop();
    } else {
        draw_selected(frame, in, false);
    }
    // There is no catch-all case, so a gesture type added to the variant must be given its own
    // here.
    std::visit(Overloaded{
                   [](const gs::Idle&) {},
                   [](const gs::Panning&) {},
                   [](const gs::PressedOnItem&) {},
                   [](const gs::MovingSelection&) {},
                   [&](const gs::BoxSelecting& g) {
                       // The selection box follows the pointer exactly, unlike the box of a new
                       // item, whose corners are both snapped.
                       fill_and_stroke(frame, canvas::Path::rectangle(spanned(g.start, g.current)),
                                       in.accent, 0.1F);
                   },
                   [&](const gs::CreatingItem& g) {
                       const auto box = spanned(input::snap(g.start, modifiers),
                                                input::snap(g.current, modifiers));
                       fill_and_stroke(frame, canvas::Path::rectangle(box), in.accent, 0.15F);
                   },
                   [&](const gs::Resizing& g) {
                       // Worked out from the box stored in the gesture. Only the outline changes;
                       // the item itself is still painted at its present size.
                       const auto box =
                           input::resized_box(g.box, g.handle, input::snap(g.current, modifiers));
                       frame.stroke(canvas::Path::rectangle(box), accent_stroke(in.accent, 2));
                   },
                   [&](const gs::DraggingExit& g) { draw_exit_preview(frame, in, g, modifiers); },
               },
               interaction.gesture);
    const bool resizing = std::holds_alternative<gs::Resizing>(interaction.gesture);
    // The handles sit on the item's stored box, which a move or resize has not changed yet, so
    // they would show at the old place.
    if (!moving && !resizing) {
        if (const auto selected = view::map_view_selected_box(in.state)) {
            // At zoom 40 this is 8 / 40 = 0.2 map units.
            const float side = kHandlePixels / in.state.zoom;
            for (const Point& h : input::handle_points(selected->second)) {
                frame.fill(canvas::Path::rectangle({h.x - side / 2, h.y - side / 2, side, side}),
                           in.accent);
            }
        }
    }
    if (in.state.tool == view::MapTool::AddRoom && in.cursor) {
        const Point c = *in.cursor;
        const element::Rectangle& b = in.bounds;
        // The cursor is in window coordinates and may be outside the canvas. The right and bottom
        // edges are excluded.
        if (b.x <= c.x && c.x < b.x + b.width && b.y <= c.y && c.y < b.y + b.height) {
            // Converted to map units before snapping, as the snapping works on map coordinates.
            const Point p =
                input::snap(input::map_point(c, b, in.state.zoom, in.state.translation), modifiers);
            fill_and_stroke(frame, ghost_room(p), in.accent, 0.3F);
        }
    }
}

} // namespace tarvex_mapview::draw
