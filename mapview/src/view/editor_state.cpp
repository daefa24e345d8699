/*
 * Applies the editor canvas's messages to its view state and answers each with an event for the
 * map editor. Panning, zooming, selecting and hovering change the state here; resizing, moving and
 * creating items are only passed on, since map records are just read. Lookups go through the
 * snapshot held in the state, so a missing snapshot or an area not in it gives empty results.
 * Selected items are kept by identity, not by pointer, and are looked up again when their box is
 * needed.
 */
#include "view/editor_state.hpp"

#include "paint/region.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvex_mapview::view {

std::size_t MapItemHash::operator()(const MapItem& item) const noexcept {
    // The kind seeds the hash, so a label and a shape with equal id bytes start from different
    // values.
    std::size_t hash = static_cast<std::size_t>(item.kind) * 0x9e3779b97f4a7c15ULL;
    if (item.kind == MapItem::Kind::Room) {
        // A room is hashed by its number alone; its id bytes play no part.
        return hash ^ std::hash<std::int32_t>{}(item.room_number);
    }
    for (std::uint8_t byte : item.id.bytes)
        hash = (hash ^ byte) * 0x100000001b3ULL;
    return hash;
}

const maps::model::AreaIndex* loaded_area(const maps::model::SharedSnapshot& snapshot,
                                          const std::optional<AreaId>& area) {
    if (!snapshot || !area) return nullptr;
    const auto found = snapshot->areas.find(*area);
    return found == snapshot->areas.end() ? nullptr : found->second.get();
}

void map_view_set_area(MapEditorViewState& state, std::optional<AreaId> area) {
    // Everything tied to the old area is reset before the lookup, so an area that isn't loaded
    // still ends up with no selection, level 0 and no translation. Zoom and tool carry over.
    state.area = area;
    state.selection.clear();
    state.hovered_room.reset();
    state.level = 0;
    state.translation = {};
    const maps::model::AreaIndex* index = loaded_area(state.snapshot, area);
    if (index == nullptr) return;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float min_x = kInf, max_x = -kInf, min_y = kInf, max_y = -kInf;
    for (const maps::model::SharedRoom& room : index->rooms) {
        // Each axis skips NaN on its own: a room with a NaN x still counts towards the vertical
        // extent.
        if (!std::isnan(room->x)) {
            min_x = std::min(min_x, room->x);
            max_x = std::max(max_x, room->x);
        }
        if (!std::isnan(room->y)) {
            min_y = std::min(min_y, room->y);
            max_y = std::max(max_y, room->y);
        }
    }
    // An axis with no number at all stays centred on 0.
    if (min_x <= max_x) state.translation.x = -((min_x + max_x) / 2);
    // The translation is the negated centre: rooms from y 2 to y 6 give -4, which puts y 4 at the
    // middle of the canvas. A single room has equal bounds and passes the test, while untouched
    // infinities fail it.
    if (min_y <= max_y) state.translation.y = -((min_y + max_y) / 2);
}

void map_view_set_level(MapEditorViewState& state, std::int32_t level) {
    // Setting the level already shown must leave the selection and hover alone, hence the return
    // before the clears.
    if (level == state.level) return;
    state.level = level;
    state.selection.clear();
    state.hovered_room.reset();
}

void map_view_show_level_keeping_selection(MapEditorViewState& state, std::int32_t level) {
    state.level = level;
    state.hovered_room.reset();
}

void map_view_clear_selection(MapEditorViewState& state) { state.selection.clear(); }

void map_view_add_to_selection(MapEditorViewState& state, const MapItem& item) {
    state.selection.insert(item);
}

void map_view_select_only(MapEditorViewState& state, const MapItem& item) {
    state.selection.clear();
    state.selection.insert(item);
}

std::optional<MapItem> map_view_single_selection(const MapEditorViewState& state) {
    if (state.selection.size() != 1) return std::nullopt;
    // Safe to dereference because the size was just checked to be exactly one.
    return *state.selection.begin();
}

namespace {

/// Strict overlap of a record's box with the box (l, t, r, b).
template <typename Record> bool overlaps(const Record& record, float l, float t, float r, float b) {
    // Boxes that merely touch along an edge don't overlap, but a record of zero width or height
    // lying strictly inside the box does.
    return record.x < r && record.x + record.width > l && record.y < b &&
           record.y + record.height > t;
}

} // namespace

std::optional<std::pair<MapItem, element::Rectangle>>
map_view_selected_box(const MapEditorViewState& state) {
    const std::optional<MapItem> item = map_view_single_selection(state);
    // Rooms have no box of their own to report, so a lone selected room gives nothing, like an
    // empty or multiple selection.
    if (!item || item->kind == MapItem::Kind::Room) return std::nullopt;
    const maps::model::AreaIndex* area = loaded_area(state.snapshot, state.area);
    if (area == nullptr) return std::nullopt;
    if (item->kind == MapItem::Kind::Label) {
        const auto* label = find_by_id(area->labels, item->id);
        // The selection may name a label that the current snapshot lacks or that sits on another
        // level; neither yields a box.
        if (label == nullptr || label->level != state.level) return std::nullopt;
        return std::pair{*item, box_of(*label)};
    }
    const auto* shape = find_by_id(area->shapes, item->id);
    if (shape == nullptr || shape->level != state.level) return std::nullopt;
    return std::pair{*item, box_of(*shape)};
}

std::vector<MapItem> map_view_items_in_box(const MapEditorViewState& state,
                                           element::Rectangle box) {
    std::vector<MapItem> items;
    const maps::model::AreaIndex* area = loaded_area(state.snapshot, state.area);
    if (area == nullptr) return items;
    const float l = box.x, t = box.y, r = box.x + box.width, b = box.y + box.height;
    constexpr float kHalf = 0.25F;
    // The index finds rooms by centre, so the query is widened by half a room on each side to
    // reach rooms whose centre is outside the box but whose square enters it.
    paint::visit_rooms_in_region(*area, {{l - kHalf, t - kHalf}, {r + kHalf, b + kHalf}},
                                 [&](const maps::model::IndexedRoom& room) {
                                     // The query spans all levels and includes its edges, so level
                                     // and strict overlap are tested here. With a right edge of 2,
                                     // a room centred at x 2.2 starts at 1.95 and is kept, while
                                     // one at 2.25 only touches and is left out.
                                     if (room.level == state.level && room.x - kHalf < r &&
                                         room.x + kHalf > l && room.y - kHalf < b &&
                                         room.y + kHalf > t) {
                                         items.push_back(MapItem::room(room.room_number));
                                     }
                                 });
    for (const auto& label : area->labels) {
        if (label.level == state.level && overlaps(label, l, t, r, b)) {
            items.push_back(MapItem::label(label.id));
        }
    }
    for (const auto& shape : area->shapes) {
        if (shape.level == state.level && overlaps(shape, l, t, r, b)) {
            items.push_back(MapItem::shape(shape.id));
        }
    }
    return items;
}

MapEditorEvent map_view_update(MapEditorViewState& state, const MapEditorMessage& message) {
    namespace msg = editor_message;
    namespace ev = editor_event;
    using tarvex_platform::variant::Overloaded;
    // The visitor has one handler for each message alternative, and each handler names the event
    // type as its return type so that all of them agree, as the visit requires.
    return std::visit(
        Overloaded{
            [](const msg::ResizeItem& m) -> MapEditorEvent {
                return ev::ResizeItem{m.item, m.box};
            },
            [&](const msg::Pan& m) -> MapEditorEvent {
                state.translation = m.translation;
                return ev::Nothing{};
            },
            [&](const msg::Zoom& m) -> MapEditorEvent {
                state.zoom = m.zoom;
                // A zoom without a translation keeps the current one, and with it the map point at
                // the canvas centre.
                if (m.translation) state.translation = *m.translation;
                return ev::Nothing{};
            },
            [&](const msg::SelectItem& m) -> MapEditorEvent {
                if (!m.additive) {
                    map_view_select_only(state, m.item);
                } else if (state.selection.erase(m.item) == 0) {
                    // An additive click toggles: erasing nothing means the item wasn't selected,
                    // so it is added.
                    state.selection.insert(m.item);
                }
                return ev::SelectionChanged{};
            },
            [&](const msg::BoxSelect& m) -> MapEditorEvent {
                std::vector<MapItem> items = map_view_items_in_box(state, m.box);
                // Additive box selection is a union, not a toggle: items already selected stay
                // selected. Without the flag, an empty box clears the selection.
                if (!m.additive) state.selection.clear();
                state.selection.insert(items.begin(), items.end());
                return ev::SelectionChanged{};
            },
            [&](const msg::Hover& m) -> MapEditorEvent {
                state.hovered_room = m.room;
                return ev::HoverChanged{m.room};
            },
            [](const msg::MoveSelection& m) -> MapEditorEvent { return ev::MoveSelected{m.delta}; },
            [&](const msg::PlaceRoom& m) -> MapEditorEvent {
                // Placing a room returns to the select tool unless the message asks to keep the
                // current one; the room itself is left to the receiver of the event.
                if (!m.keep_tool) state.tool = MapTool::Select;
                return ev::CreateRoom{m.point};
            },
            [](const msg::DrawExit& m) -> MapEditorEvent { return m; },
            [&](const msg::DrawItem& m) -> MapEditorEvent {
                if (!m.keep_tool) state.tool = MapTool::Select;
                if (m.kind == DrawnItemKind::Label) return ev::CreateLabel{m.box};
                return ev::CreateShape{m.box};
            },
        },
        message);
}

} // namespace tarvex_mapview::view
