#pragma once

#include "element/geometry.hpp"
#include "model/mapper_snapshot.hpp"
#include "view/map_item.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_mapview::view {

namespace element = tarvex_toolkit::element;
namespace maps = tarvex_maps;
using tarvex_cloud::map::Direction;

using Selection = boost::unordered_flat_set<MapItem, MapItemHash>;

/// The map editor's canvas: what it shows and what is selected. Owned by the map editor.
/// Map coordinates: the map point p shows at (canvas centre) + zoom × (p + translation).
struct MapEditorViewState {
    std::optional<RoomKey> player_position;
    std::optional<RoomKey> hovered_room;
    /// The maps the canvas draws and hit-tests: what the editor last gave it, never a newer
    /// snapshot of the live mapper, so the canvas and the editor's state agree.
    maps::model::SharedSnapshot snapshot;
    Selection selection;
    /// The negated camera centre.
    element::Vector translation{};
    std::int32_t level = 0;
    /// Pixels per map unit.
    float zoom = 40;
    /// The canvas size, stored by every draw.
    std::optional<element::Size> last_bounds_size;
    std::optional<AreaId> area;
    MapTool tool = MapTool::Select;
};

/// Where a drawn exit leads: an existing room, or a point where a new one is to be made.
using ExitTarget = std::variant<RoomNumber, element::Point>;

enum class DrawnItemKind : std::uint8_t { Label, Shape };

namespace editor_message {
struct ResizeItem {
    MapItem item;
    element::Rectangle box;
};
struct Pan {
    element::Vector translation;
};
struct Zoom {
    float zoom = 40;
    std::optional<element::Vector> translation;
};
struct SelectItem {
    MapItem item;
    bool additive = false;
};
struct BoxSelect {
    element::Rectangle box;
    bool additive = false;
};
struct Hover {
    std::optional<RoomKey> room;
};
struct MoveSelection {
    element::Vector delta;
};
struct PlaceRoom {
    element::Point point;
    bool keep_tool = false;
};
struct DrawExit {
    RoomNumber source = 0;
    Direction direction = Direction::North;
    Direction reverse = Direction::South;
    ExitTarget target;
    bool one_way = false;
};
struct DrawItem {
    element::Rectangle box;
    DrawnItemKind kind = DrawnItemKind::Label;
    bool keep_tool = false;
};
} // namespace editor_message

/// What the editor's canvas publishes.
using MapEditorMessage =
    std::variant<editor_message::ResizeItem, editor_message::Pan, editor_message::Zoom,
                 editor_message::SelectItem, editor_message::BoxSelect, editor_message::Hover,
                 editor_message::MoveSelection, editor_message::PlaceRoom, editor_message::DrawExit,
                 editor_message::DrawItem>;

namespace editor_event {
struct ResizeItem {
    MapItem item;
    element::Rectangle box;
};
struct MoveSelected {
    element::Vector delta;
};
struct CreateRoom {
    element::Point point;
};
using CreateExit = editor_message::DrawExit;
struct CreateLabel {
    element::Rectangle box;
};
struct CreateShape {
    element::Rectangle box;
};
struct SelectionChanged {};
struct HoverChanged {
    std::optional<RoomKey> room;
};
struct Nothing {};
} // namespace editor_event

/// What `map_view_update` reports to the map editor, which makes the edits itself.
using MapEditorEvent =
    std::variant<editor_event::ResizeItem, editor_event::MoveSelected, editor_event::CreateRoom,
                 editor_event::CreateExit, editor_event::CreateLabel, editor_event::CreateShape,
                 editor_event::SelectionChanged, editor_event::HoverChanged, editor_event::Nothing>;

/// The record of `records` (labels or shapes) with `id`, or null.
template <typename Record>
const Record* find_by_id(const std::vector<Record>& records, const Uuid& id) {
    for (const Record& record : records) {
        if (record.id == id) return &record;
    }
    return nullptr;
}

/// A label's or shape's box.
template <typename Record> element::Rectangle box_of(const Record& record) {
    return {record.x, record.y, record.width, record.height};
}

/// The loaded area `area` of `snapshot`, or null.
[[nodiscard]] const maps::model::AreaIndex* loaded_area(const maps::model::SharedSnapshot& snapshot,
                                                        const std::optional<AreaId>& area);

/// Shows `area` centred on its rooms' bounding box, on level 0, with nothing selected.
void map_view_set_area(MapEditorViewState& state, std::optional<AreaId> area);
/// Shows `level`; another level than the shown one drops the selection and the hover.
void map_view_set_level(MapEditorViewState& state, std::int32_t level);
/// Shows `level` keeping the selection (items moved there with it); the hover is dropped.
void map_view_show_level_keeping_selection(MapEditorViewState& state, std::int32_t level);
void map_view_clear_selection(MapEditorViewState& state);
void map_view_add_to_selection(MapEditorViewState& state, const MapItem& item);
void map_view_select_only(MapEditorViewState& state, const MapItem& item);
/// The item when exactly one is selected.
[[nodiscard]] std::optional<MapItem> map_view_single_selection(const MapEditorViewState& state);
/// The one selected label or shape on the shown level, with its box.
[[nodiscard]] std::optional<std::pair<MapItem, element::Rectangle>>
map_view_selected_box(const MapEditorViewState& state);
/// The items of the shown level that `box` (map units) overlaps.
[[nodiscard]] std::vector<MapItem> map_view_items_in_box(const MapEditorViewState& state,
                                                         element::Rectangle box);
/// Applies a message of the editor's canvas.
MapEditorEvent map_view_update(MapEditorViewState& state, const MapEditorMessage& message);

} // namespace tarvex_mapview::view
