/*
 * Paints one frame of the map, either for the editor or for the plain view. Both entry points turn
 * away tiny bounds, note the canvas size in the state, look up the loaded area and push a
 * transform that puts the view's centre in the middle of the canvas. They then gather the rooms
 * and exits in view into a store kept per thread, paint neighbouring levels faintly, the shown
 * level over them and the player marker on top. The store must be gathered before any level is
 * painted and is cleared after the last one. Each push is matched by a pop before return.
 */
#include "draw/draw_pass.hpp"

#include "draw/editor_overlays.hpp"
#include "paint/painters.hpp"
#include "view/debug_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace tarvex_mapview::draw {

namespace {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
using paint::MapRegion;

// Used for both neighbouring levels in the editor; the plain view works out its own alpha from the
// distance and the animated opacity.
constexpr float kEditorGhostAlpha = 0.15F;

// Bounds of exactly 1 by 1 still draw.
bool too_small(const element::Rectangle& bounds) { return bounds.width < 1 || bounds.height < 1; }

/// The region the spatial queries get: the visible rectangle and a unit more on every side.
MapRegion query_region(const element::Rectangle& visible) {
    // A region is two corners, not a corner and a size: a visible rectangle at (-5, -5) of 10 by
    // 10 gives (-6, -6) to (6, 6).
    return {{visible.x - 1, visible.y - 1},
            {visible.x + visible.width + 1, visible.y + visible.height + 1}};
}

// Takes a map point p to (p + translation) * zoom + size / 2, the inverse of what
// visible_rectangle computes, so the two must change together. The caller owns the matching pop.
void push_view_transform(canvas::Frame& frame, element::Size size, float zoom,
                         element::Vector translation) {
    frame.push();
    frame.translate({size.width / 2, size.height / 2});
    frame.scale(zoom);
    frame.translate(translation);
}

// A null `skip` leaves nothing out.
bool in_skip(const view::Selection* skip, const view::MapItem& item) {
    return skip != nullptr && skip->contains(item);
}

/// The rooms and exits in view of the levels a draw paints, reused from draw to draw.
paint::RegionItems& region_items() {
    // Both entry points on a thread share this one object, so its contents belong to a draw only
    // between that draw's gather and its clear.
    thread_local paint::RegionItems items;
    return items;
}

// Edges count as inside, so a box that merely touches the region is kept.
bool meets(const MapRegion& region, float left, float top, float right, float bottom) {
    return left <= region.max.x && right >= region.min.x && top <= region.max.y &&
           bottom >= region.min.y;
}

/// Whether any of `shape`, its outline `zoom` pixels a unit, can show in `region`.
bool shows(const map::Shape& shape, const MapRegion& region, float zoom) {
    // The stroke is in pixels and the box in map units: 4 pixels at zoom 20 reach 0.2 units.
    const float reach = shape.stroke_width / zoom;
    return meets(region, shape.x - reach, shape.y - reach, shape.x + shape.width + reach,
                 shape.y + shape.height + reach);
}

/// Whether any of `label` can show in `region`: its text may overflow its box, by no more
/// than two ems a byte across and its lines' height down or up.
bool shows(const map::Label& label, const MapRegion& region) {
    // A negative font size would turn the reach inward and drop visible labels, hence the absolute
    // value.
    const float size = std::abs(static_cast<float>(label.font_size)) / 40;
    const auto lines =
        static_cast<float>(std::count(label.text.begin(), label.text.end(), '\n') + 1);
    // Counts the bytes of the whole text, not of its longest line, so it errs on the wide side.
    // "Hall" at font size 20 has size 0.5 and reaches 4 units across and 0.6 down.
    const float across = 2 * size * static_cast<float>(label.text.size());
    const float down = 1.2F * size * lines;
    return meets(region, label.x - across, label.y - down, label.x + label.width + across,
                 label.y + label.height + down);
}

/// The level `offset` away from `level`, or none past the ends of the i32 range: a map may
/// hold rooms at its extreme levels, and no ghost level lies beyond them.
std::optional<std::int32_t> level_beside(std::int32_t level, int offset) {
    // Added in 64 bits, since the sum can overflow 32 bits at the extreme levels.
    const std::int64_t beside = std::int64_t{level} + offset;
    if (beside < std::numeric_limits<std::int32_t>::min() ||
        beside > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(beside);
}

/// The levels from `spread` below `level` to `spread` above it, cut at the ends of the range.
std::pair<std::int32_t, std::int32_t> levels_around(std::int32_t level, int spread) {
    // Cut rather than refused as in level_beside, because the range must still hold `level`
    // itself: at the highest level a spread of 1 gives that level and the one below.
    const std::int64_t low = std::int64_t{level} - spread;
    const std::int64_t high = std::int64_t{level} + spread;
    return {static_cast<std::int32_t>(
                std::max<std::int64_t>(low, std::numeric_limits<std::int32_t>::min())),
            static_cast<std::int32_t>(
                std::min<std::int64_t>(high, std::numeric_limits<std::int32_t>::max()))};
}

/// Shapes, labels, exits and rooms of `level` that can show in `region`, leaving out the
/// items of `skip`; answers the exits and rooms drawn.
DrawCounts paint_level(canvas::Frame& frame, const maps::model::AreaIndex& area,
                       const maps::model::AreaMap& loaded, const paint::RegionItems& items,
                       const MapRegion& region, float zoom, std::int32_t level, float alpha,
                       bool editor, bool ghost, const view::Selection* skip) {
    // The area's shapes and labels are scanned whole, so level and region are tested here, while
    // `items` must already have been gathered for this level. The order of painting is the
    // stacking: shapes, labels, exits, then rooms.
    for (const map::Shape& shape : area.shapes) {
        if (shape.level == level && shows(shape, region, zoom) &&
            !in_skip(skip, view::MapItem::shape(shape.id))) {
            paint::draw_shape(frame, shape, alpha, editor);
        }
    }
    for (const map::Label& label : area.labels) {
        if (label.level == level && shows(label, region) &&
            !in_skip(skip, view::MapItem::label(label.id))) {
            paint::draw_label(frame, label, alpha, editor);
        }
    }
    DrawCounts counts;
    // An empty selection counts as none, which keeps the cheaper path without a filter.
    const bool skipping = skip != nullptr && !skip->empty();
    // Every room of the level is drawn over the exits, unless some are being moved.
    const float hidden =
        skipping ? 0 : paint::line_hidden_in_rooms(items.rooms_of(level), alpha, zoom);
    // Exits are not filtered by `skip`, so those of a room being moved stay at their old place
    // during the drag.
    counts.connections =
        paint::draw_exits(frame, loaded, items.exits_of(level), alpha, editor, ghost, hidden);
    paint::RoomFilter filter;
    if (skipping) {
        // Answers true for the rooms to leave out, not for those to keep.
        filter = [skip](const maps::model::IndexedRoom& room) {
            return skip->contains(view::MapItem::room(room.room_number));
        };
    }
    counts.rooms = paint::draw_rooms(frame, items.rooms_of(level), alpha, editor, filter);
    return counts;
}

void paint_player(canvas::Frame& frame, const maps::model::AreaIndex& area,
                  const std::optional<map::RoomKey>& player, std::int32_t level, float alpha) {
    // The marker shows only in the player's own area and on the level passed in, so ghost levels
    // never carry it.
    if (!player || player->area_id != area.id) return;
    const maps::model::SharedRoom room = maps::model::area_find_room(area, player->room_number);
    if (room && room->level == level) paint::draw_player_marker(frame, room->x, room->y, alpha);
}

} // namespace

element::Rectangle visible_rectangle(element::Vector translation, float zoom, element::Size size) {
    // The translation is the negated map point at the centre. With translation (-10, 4), zoom 50
    // and a canvas of 800 by 600, the result starts at (2, -10) and is 16 by 12. The zoom must not
    // be zero.
    const float width = size.width / zoom;
    const float height = size.height / zoom;
    return {-translation.x - width / 2, -translation.y - height / 2, width, height};
}

void draw_map_geometry(view::MapEditorViewState& state, canvas::Frame& frame,
                       element::Rectangle bounds, element::Color accent,
                       const input::MapInteraction* interaction,
                       std::optional<element::Point> cursor) {
    if (too_small(bounds)) return;
    const element::Size size{bounds.width, bounds.height};
    // Stored before the area is looked up, so the size is known even while nothing can be drawn.
    state.last_bounds_size = size;
    const maps::model::SharedSnapshot& snapshot = state.snapshot;
    const maps::model::AreaIndex* area = view::loaded_area(snapshot, state.area);
    if (area == nullptr) return;
    push_view_transform(frame, size, state.zoom, state.translation);
    const element::Rectangle visible = visible_rectangle(state.translation, state.zoom, size);
    const MapRegion region = query_region(visible);
    draw_grid_dots(frame, visible, state.zoom);
    paint::RegionItems& items = region_items();
    // The spread must cover every level painted below, here one to each side.
    const auto [lowest, highest] = levels_around(state.level, 1);
    items.gather(*area, region, lowest, highest);
    for (const int side : {-1, 1}) {
        const std::optional<std::int32_t> ghost = level_beside(state.level, side);
        if (!ghost) continue;
        // No `skip` here: only the shown level leaves out a moving selection.
        paint_level(frame, *area, snapshot->areas, items, region, state.zoom, *ghost,
                    kEditorGhostAlpha, true, true, nullptr);
    }
    // The selection being dragged is painted at its new place by the overlays.
    const bool moving =
        interaction != nullptr &&
        std::holds_alternative<input::gesture::MovingSelection>(interaction->gesture);
    // The condition for `moving` must match the one in draw_editor_overlays, or dragged items
    // would be painted twice or not at all.
    paint_level(frame, *area, snapshot->areas, items, region, state.zoom, state.level, 1, true,
                false, moving ? &state.selection : nullptr);
    items.clear();
    paint_player(frame, *area, state.player_position, state.level, 1);
    // Called before the pop because overlays are drawn in map units; `bounds` stays in window
    // pixels for placing the cursor.
    draw_editor_overlays(frame, {.state = state,
                                 .area = *area,
                                 .interaction = interaction,
                                 .cursor = cursor,
                                 .bounds = bounds,
                                 .accent = accent});
    frame.pop();
}

std::optional<DrawCounts> map_view_draw(view::PlainMapViewState& state, canvas::Frame& frame,
                                        element::Rectangle bounds) {
    if (too_small(bounds)) return std::nullopt;
    const element::Size size{bounds.width, bounds.height};
    state.last_bounds_size = size;
    const bool debug = view::map_debug_enabled();
    // Started before the snapshot is taken, so the reported time includes fetching it and finding
    // the area.
    const auto started = std::chrono::steady_clock::now();
    if (!state.mapper) return std::nullopt;
    // Taken once and held until the end, so every step of the draw reads the same snapshot.
    const maps::model::SharedSnapshot snapshot = state.mapper->snapshot();
    const maps::model::AreaIndex* area = view::loaded_area(snapshot, state.area);
    if (area == nullptr) return std::nullopt;
    // Read once, so that the transform, the visible rectangle and the debug line agree.
    const element::Vector translation = state.translation.value();
    const float opacity = view::plain_view_opacity(state);
    push_view_transform(frame, size, state.zoom, translation);
    const element::Rectangle visible = visible_rectangle(translation, state.zoom, size);
    const MapRegion region = query_region(visible);
    paint::RegionItems& items = region_items();
    const auto [lowest, highest] = levels_around(state.level, 2);
    items.gather(*area, region, lowest, highest);
    // The farther levels come first so that the nearer ones paint over them. Alpha is 0.1 of the
    // opacity at distance 2 and 0.2 at distance 1.
    for (const int w : {2, 1}) {
        const float alpha = opacity * 0.2F / static_cast<float>(w);
        const float shift = 0.1F * static_cast<float>(w);
        for (const int side : {-1, 1}) {
            const std::optional<std::int32_t> level = level_beside(state.level, side * w);
            if (!level) continue;
            frame.push();
            // Levels above shift to larger x and smaller y, levels below the other way: L + 2
            // moves by (0.2, -0.2), L - 1 by (-0.1, 0.1). The shift stays well within the unit of
            // margin in the query region, so nothing moved into view is missed.
            frame.translate({side * shift, -side * shift});
            // Ghost levels here show exits and rooms only, without shapes or labels, and their
            // counts are dropped.
            paint::draw_exits(frame, snapshot->areas, items.exits_of(*level), alpha, false, true);
            paint::draw_rooms(frame, items.rooms_of(*level), alpha, false);
            frame.pop();
        }
    }
    const DrawCounts counts = paint_level(frame, *area, snapshot->areas, items, region, state.zoom,
                                          state.level, opacity, false, false, nullptr);
    items.clear();
    paint_player(frame, *area, state.player_position, state.level, opacity);
    if (debug) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - started)
                                .count();
        // The region printed is the visible rectangle, without the margin used for the queries.
        view::map_debug_write(fmt::format(
            "map draw: bounds={} scaling={} translation={} opacity={} level={} "
            "region=({:.1f},{:.1f} {:.1f}x{:.1f}) rooms={} connections={} draw_us={}",
            view::rectangle_text(bounds), view::short_number(state.zoom),
            view::vector_text(translation), view::short_number(opacity), state.level, visible.x,
            visible.y, visible.width, visible.height, counts.rooms, counts.connections, micros));
    }
    frame.pop();
    return counts;
}

} // namespace tarvex_mapview::draw
