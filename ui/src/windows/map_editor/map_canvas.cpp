#include "windows/map_editor/map_canvas.hpp"

#include "canvas/program.hpp"
#include "draw/map_programs.hpp"
#include "logging/log.hpp"
#include "look/theme.hpp"
#include "mapper/mapper.hpp"
#include "variant/ignored.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/tasks.hpp"

#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace element = tarvex_toolkit::element;
namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
namespace logging = tarvex_platform::logging;
namespace view = tarvex_mapview::view;
namespace event = tarvex_mapview::view::editor_event;
using element::Element;
using view::MapItem;

const logging::Target kLog{"tarvex_ui::windows::map_editor"};

// What a new label or shape starts as.
constexpr const char* kLabelText = "Label";
constexpr const char* kLabelColor = "#c8c8c8";
constexpr std::int32_t kLabelFontSize = 16;
constexpr std::int32_t kLabelFontWeight = 400;
constexpr const char* kShapeBackground = "#32323c";

/// The shown area may be edited: it has no access record (a local map) or one that lets the
/// user edit. False when no area is shown or the snapshot lacks it.
bool shown_area_editable(const maps::model::AreaIndex* area) {
    return area != nullptr && (!area->access || area->access->can_edit);
}

tarvex_cloud::map::RoomUpdate new_room_at(element::Point at, std::int32_t level) {
    tarvex_cloud::map::RoomUpdate room;
    room.title = std::string();
    room.description = std::string();
    room.level = level;
    room.x = at.x;
    room.y = at.y;
    return room;
}

void move_selection(MapperHandle& editor, const maps::model::AreaIndex& area,
                    const view::Selection& selection, element::Vector delta) {
    std::vector<std::pair<RoomNumber, tarvex_cloud::map::RoomUpdate>> rooms;
    std::vector<const map::Label*> labels;
    std::vector<const map::Shape*> shapes;
    for (const MapItem& item : selection) {
        switch (item.kind) {
        case MapItem::Kind::Room:
            if (const maps::model::SharedRoom room =
                    maps::model::area_find_room(area, item.room_number)) {
                tarvex_cloud::map::RoomUpdate patch;
                patch.x = room->x + delta.x;
                patch.y = room->y + delta.y;
                rooms.emplace_back(room->room_number, std::move(patch));
            }
            break;
        case MapItem::Kind::Label:
            if (const map::Label* label = view::find_by_id(area.labels, item.id)) {
                labels.push_back(label);
            }
            break;
        case MapItem::Kind::Shape:
            if (const map::Shape* shape = view::find_by_id(area.shapes, item.id)) {
                shapes.push_back(shape);
            }
            break;
        }
    }
    if (!rooms.empty()) editor.update_rooms(area.id, std::move(rooms));
    for (const map::Label* label : labels) {
        tarvex_cloud::map::LabelUpdate patch;
        patch.x = label->x + delta.x;
        patch.y = label->y + delta.y;
        editor.update_label(area.id, label->id, std::move(patch));
    }
    for (const map::Shape* shape : shapes) {
        tarvex_cloud::map::ShapeUpdate patch;
        patch.x = shape->x + delta.x;
        patch.y = shape->y + delta.y;
        editor.update_shape(area.id, shape->id, std::move(patch));
    }
}

/// A new label or shape, or a patch of one, with `box` as its box.
template <typename Record> Record with_box(const element::Rectangle& box) {
    Record record;
    record.x = box.x;
    record.y = box.y;
    record.width = box.width;
    record.height = box.height;
    return record;
}

void resize_item(MapperHandle& editor, const maps::model::AreaIndex& area, const MapItem& item,
                 const element::Rectangle& box) {
    if (item.kind == MapItem::Kind::Label && view::find_by_id(area.labels, item.id)) {
        editor.update_label(area.id, item.id, with_box<tarvex_cloud::map::LabelUpdate>(box));
    } else if (item.kind == MapItem::Kind::Shape && view::find_by_id(area.shapes, item.id)) {
        editor.update_shape(area.id, item.id, with_box<tarvex_cloud::map::ShapeUpdate>(box));
    }
}

/// An exit of weight 1 leaving in `from` for room `to` of `area`, arriving in `arriving`.
tarvex_cloud::map::NewExit exit_to(map::Direction from, const AreaId& area, RoomNumber to,
                                   map::Direction arriving) {
    tarvex_cloud::map::NewExit exit;
    exit.from_direction = from;
    exit.to_area_id = area;
    exit.to_room_number = to;
    exit.to_direction = arriving;
    return exit;
}

Update exits_drawn(State& state, const maps::model::AreaIndex& area,
                   const event::CreateExit& drawn) {
    RoomNumber target = 0;
    if (const auto* room = std::get_if<RoomNumber>(&drawn.target)) {
        target = *room;
    } else {
        const auto made = state.mapper->create_room(
            area.id, new_room_at(std::get<element::Point>(drawn.target), state.view->level));
        if (!made) return {};
        target = *made;
        view::map_view_select_only(*state.view, MapItem::room(target));
    }
    tarvex_cloud::map::NewExit forward = exit_to(drawn.direction, area.id, target, drawn.reverse);
    std::optional<tarvex_cloud::map::NewExit> back;
    if (!drawn.one_way) back = exit_to(drawn.reverse, area.id, drawn.source, drawn.direction);
    return {.task = create_exits(state.mapper, {.area = area.id,
                                                .source = drawn.source,
                                                .target = target,
                                                .forward = std::move(forward),
                                                .back = std::move(back)}),
            .request = {}};
}

Update label_drawn(State& state, const maps::model::AreaIndex& area,
                   const element::Rectangle& box) {
    auto label = with_box<tarvex_cloud::map::NewLabel>(box);
    label.level = state.view->level;
    label.horizontal_alignment = map::LabelHorizontalAlign::Center;
    label.vertical_alignment = map::LabelVerticalAlign::Center;
    label.text = kLabelText;
    label.color = kLabelColor;
    label.background_color = std::string();
    label.font_size = kLabelFontSize;
    label.font_weight = kLabelFontWeight;
    // The new label is selected alone once it has its id.
    view::map_view_clear_selection(*state.view);
    return {.task = create_label(state.mapper, area.id, std::move(label)), .request = {}};
}

Update shape_drawn(State& state, const maps::model::AreaIndex& area,
                   const element::Rectangle& box) {
    auto shape = with_box<tarvex_cloud::map::NewShape>(box);
    shape.level = state.view->level;
    shape.background_color = kShapeBackground;
    shape.stroke_color = std::string();
    shape.shape_type = map::ShapeType::Rectangle;
    shape.border_radius = 0;
    shape.stroke_width = 0.0F;
    view::map_view_clear_selection(*state.view);
    return {.task = create_shape(state.mapper, area.id, std::move(shape)), .request = {}};
}

/// Turns an edit the canvas reports into the mapper's edits.
Update mutate(State& state, const view::MapEditorEvent& edit) {
    using tarvex_platform::variant::Overloaded;
    if (!state.view || !state.view->area || !state.mapper) return {};
    const maps::model::SharedSnapshot snapshot = view::view_snapshot(state.view->mapper);
    const maps::model::AreaIndex* area = view::loaded_area(snapshot, state.view->area);
    if (area == nullptr) return {};
    if (!shown_area_editable(area)) {
        logging::info(kLog, "map editor: ignoring mutation request — the active area is view-only");
        return {};
    }
    MapperHandle& editor = *state.mapper;
    return std::visit(
        Overloaded{
            [&](const event::MoveSelected& moved) {
                move_selection(editor, *area, state.view->selection, moved.delta);
                return Update{};
            },
            [&](const event::ResizeItem& resized) {
                resize_item(editor, *area, resized.item, resized.box);
                return Update{};
            },
            [&](const event::CreateRoom& made) {
                if (const auto number =
                        editor.create_room(area->id, new_room_at(made.point, state.view->level))) {
                    view::map_view_select_only(*state.view, MapItem::room(*number));
                }
                return Update{};
            },
            [&](const event::CreateExit& drawn) { return exits_drawn(state, *area, drawn); },
            [&](const event::CreateLabel& made) { return label_drawn(state, *area, made.box); },
            [&](const event::CreateShape& made) { return shape_drawn(state, *area, made.box); },
            // The hover was taken before; selections stay in the view.
            tarvex_platform::variant::Ignored<Update, event::SelectionChanged, event::HoverChanged,
                                              event::Nothing>{},
        },
        edit);
}

} // namespace

Message map_canvas_message(view::MapEditorMessage message) {
    return MapView{std::make_shared<const MapCanvasMessage>(std::move(message))};
}

Element<Message> map_canvas_view(const State& state) {
    static const element::Color accent = tarvex_theme::look::theme_default().accent;
    auto program = tarvex_mapview::draw::map_editor_program(state.view, accent);
    return Element<view::MapEditorMessage>(tarvex_toolkit::canvas::canvas(std::move(program)))
        .map(map_canvas_message);
}

Update map_canvas_update(State& state, const view::MapEditorMessage& message) {
    if (!state.view) return {};
    const view::MapEditorEvent reported = view::map_view_update(*state.view, message);
    if (const auto* hover = std::get_if<event::HoverChanged>(&reported)) {
        state.hovered_room = hover->room;
        return {};
    }
    return mutate(state, reported);
}

Update map_item_created(State& state, ItemCreated created) {
    if (created.id && state.view && state.view->area == created.area) {
        view::map_view_add_to_selection(*state.view, created.shape ? MapItem::shape(*created.id)
                                                                   : MapItem::label(*created.id));
    }
    return {};
}

void map_canvas_locate(State& state, const CurrentLocation& location) {
    if (!state.view) return;
    EditorView& shown = *state.view;
    shown.player_position.reset();
    if (location.room_number) {
        shown.player_position = view::RoomKey{location.area, *location.room_number};
    }
    if (!shown.area) view::map_view_set_area(shown, location.area);
}

} // namespace tarvex_ui::windows::map_editor
