#include "windows/map_editor/commands/canvas_commands.hpp"

#include "windows/map_editor/commands/room_commands.hpp"

#include <limits>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace element = tarvex_toolkit::element;
using tarvex_mapview::view::find_by_id;

// What a new label or shape starts as.
constexpr const char* kNewLabelText = "Label";
constexpr const char* kNewLabelColor = "#c8c8c8";
constexpr std::int32_t kNewLabelFontSize = 16;
constexpr std::int32_t kNewLabelFontWeight = 400;
constexpr const char* kNewShapeFill = "#32323c";

// The rooms, labels and shapes of the selection that the area holds.
struct Selected {
    std::vector<model::SharedRoom> rooms;
    std::vector<const map::Label*> labels;
    std::vector<const map::Shape*> shapes;

    [[nodiscard]] bool empty() const { return rooms.empty() && labels.empty() && shapes.empty(); }
};

Selected selected_in(const model::AreaIndex& area, std::span<const MapItem> selection) {
    Selected selected;
    for (const MapItem& item : selection) {
        switch (item.kind) {
        case MapItem::Kind::Room:
            if (model::SharedRoom room = model::area_find_room(area, item.room_number)) {
                selected.rooms.push_back(std::move(room));
            }
            break;
        case MapItem::Kind::Label:
            if (const auto* label = find_by_id(area.labels, item.id)) {
                selected.labels.push_back(label);
            }
            break;
        case MapItem::Kind::Shape:
            if (const auto* shape = find_by_id(area.shapes, item.id)) {
                selected.shapes.push_back(shape);
            }
            break;
        }
    }
    return selected;
}

// The level `delta` levels from `level`, unless that passes the 32-bit range.
std::optional<std::int32_t> level_moved(std::int32_t level, std::int32_t delta) {
    std::int32_t moved = 0;
    if (__builtin_add_overflow(level, delta, &moved)) return std::nullopt;
    return moved;
}

// The operations writing `change` of each selected item, forward and back: the rooms in one
// write, then the labels, then the shapes.
template <typename RoomChange, typename LabelChange, typename ShapeChange>
std::optional<EditCommand> selection_command(const AreaId& area, const Selected& selected,
                                             RoomChange room_change, LabelChange label_change,
                                             ShapeChange shape_change) {
    if (selected.empty()) return std::nullopt;
    std::vector<EditOp> forward;
    std::vector<EditOp> inverse;
    if (!selected.rooms.empty()) {
        std::vector<RoomPatch> moved;
        std::vector<RoomPatch> back;
        for (const model::SharedRoom& room : selected.rooms) {
            const std::optional<map::RoomUpdate> update = room_change(*room);
            if (!update) return std::nullopt;
            moved.push_back({room->room_number, *update});
            back.push_back({room->room_number, room_fields_now(*room, *update)});
        }
        forward.push_back(edit_op::UpdateRooms{area, std::move(moved)});
        inverse.push_back(edit_op::UpdateRooms{area, std::move(back)});
    }
    for (const map::Label* label : selected.labels) {
        const std::optional<map::LabelUpdate> patch = label_change(*label);
        if (!patch) return std::nullopt;
        forward.push_back(edit_op::UpdateLabel{area, ObjectRef{label->id}, *patch});
        inverse.push_back(
            edit_op::UpdateLabel{area, ObjectRef{label->id}, label_fields_now(*label, *patch)});
    }
    for (const map::Shape* shape : selected.shapes) {
        const std::optional<map::ShapeUpdate> patch = shape_change(*shape);
        if (!patch) return std::nullopt;
        forward.push_back(edit_op::UpdateShape{area, ObjectRef{shape->id}, *patch});
        inverse.push_back(
            edit_op::UpdateShape{area, ObjectRef{shape->id}, shape_fields_now(*shape, *patch)});
    }
    return build_edit_command(std::move(forward), std::move(inverse));
}

RoomPatch empty_room(RoomNumber number, std::int32_t level, element::Point at) {
    return {number,
            {.title = std::string(),
             .description = std::string(),
             .level = level,
             .x = at.x,
             .y = at.y,
             .color = std::string(),
             .is_secret = std::nullopt,
             .external_id = {}}};
}

// One above the area's highest number, unless that is the largest there is.
std::optional<RoomNumber> next_room_number(const model::AreaIndex& area) {
    if (area.highest_room_number == std::numeric_limits<RoomNumber>::max()) return std::nullopt;
    return area.highest_room_number + 1;
}

map::NewExit drawn_exit(map::Direction from, const AreaId& area, RoomNumber to,
                        map::Direction arriving) {
    return {.from_direction = from,
            .to_area_id = area,
            .to_room_number = to,
            .to_direction = arriving,
            .weight = 1};
}

} // namespace

std::optional<EditCommand> map_command_move_selection(const model::MapperSnapshot& snapshot,
                                                      const AreaId& area,
                                                      std::span<const MapItem> selection,
                                                      element::Vector delta) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    return selection_command(
        area, selected_in(*index, selection),
        [&](const model::IndexedRoom& room) -> std::optional<map::RoomUpdate> {
            return map::RoomUpdate{.x = room.x + delta.x, .y = room.y + delta.y};
        },
        [&](const map::Label& label) -> std::optional<map::LabelUpdate> {
            return map::LabelUpdate{.x = label.x + delta.x, .y = label.y + delta.y};
        },
        [&](const map::Shape& shape) -> std::optional<map::ShapeUpdate> {
            return map::ShapeUpdate{.x = shape.x + delta.x, .y = shape.y + delta.y};
        });
}

std::optional<EditCommand> map_command_move_selection_levels(const model::MapperSnapshot& snapshot,
                                                             const AreaId& area,
                                                             std::span<const MapItem> selection,
                                                             std::int32_t delta) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    return selection_command(
        area, selected_in(*index, selection),
        [&](const model::IndexedRoom& room) -> std::optional<map::RoomUpdate> {
            const auto level = level_moved(room.level, delta);
            if (!level) return std::nullopt;
            return map::RoomUpdate{.level = *level};
        },
        [&](const map::Label& label) -> std::optional<map::LabelUpdate> {
            const auto level = level_moved(label.level, delta);
            if (!level) return std::nullopt;
            return map::LabelUpdate{.level = *level};
        },
        [&](const map::Shape& shape) -> std::optional<map::ShapeUpdate> {
            const auto level = level_moved(shape.level, delta);
            if (!level) return std::nullopt;
            return map::ShapeUpdate{.level = *level};
        });
}

std::optional<NewRoomCommand> map_command_add_room(const model::MapperSnapshot& snapshot,
                                                   const AreaId& area, RoomPlace place) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    const std::optional<RoomNumber> number = next_room_number(*index);
    if (!number) return std::nullopt;
    std::vector<EditOp> forward;
    forward.push_back(edit_op::CreateRooms{area, {empty_room(*number, place.level, place.at)}});
    std::vector<EditOp> inverse;
    inverse.push_back(edit_op::DeleteRoom{area, *number});
    return NewRoomCommand{build_edit_command(std::move(forward), std::move(inverse)), *number};
}

std::optional<ConnectCommand>
map_command_connect_rooms(const model::MapperSnapshot& snapshot, const AreaId& area,
                          std::int32_t level,
                          const tarvex_mapview::view::editor_message::DrawExit& drawn) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    std::vector<EditOp> forward;
    std::optional<RoomNumber> new_room;
    RoomNumber target = 0;
    if (const auto* room = std::get_if<RoomNumber>(&drawn.target)) {
        target = *room;
    } else {
        new_room = next_room_number(*index);
        if (!new_room) return std::nullopt;
        target = *new_room;
        forward.push_back(edit_op::CreateRooms{
            area, {empty_room(target, level, std::get<element::Point>(drawn.target))}});
    }
    forward.push_back(
        edit_op::CreateExit{.area = area,
                            .room_number = drawn.source,
                            .slot = 0,
                            .exit = drawn_exit(drawn.direction, area, target, drawn.reverse),
                            .follow_up = std::nullopt});
    if (!drawn.one_way) {
        forward.push_back(edit_op::CreateExit{
            .area = area,
            .room_number = target,
            .slot = 1,
            .exit = drawn_exit(drawn.reverse, area, drawn.source, drawn.direction),
            .follow_up = std::nullopt});
    }
    std::vector<EditOp> inverse;
    if (!drawn.one_way && !new_room) {
        inverse.push_back(edit_op::DeleteExit{area, target, SlotRef{1}});
    }
    inverse.push_back(edit_op::DeleteExit{area, drawn.source, SlotRef{0}});
    // A new room's own exit goes with it.
    if (new_room) inverse.push_back(edit_op::DeleteRoom{area, *new_room});
    return ConnectCommand{build_edit_command(std::move(forward), std::move(inverse)), new_room};
}

EditCommand map_command_add_label(const AreaId& area, std::int32_t level,
                                  const element::Rectangle& box) {
    map::NewLabel label{.level = level,
                        .x = box.x,
                        .y = box.y,
                        .width = box.width,
                        .height = box.height,
                        .horizontal_alignment = map::LabelHorizontalAlign::Center,
                        .vertical_alignment = map::LabelVerticalAlign::Center,
                        .text = kNewLabelText,
                        .color = kNewLabelColor,
                        .background_color = std::string(),
                        .font_size = kNewLabelFontSize,
                        .font_weight = kNewLabelFontWeight,
                        .is_secret = std::nullopt};
    std::vector<EditOp> forward;
    forward.push_back(edit_op::CreateLabel{area, 0, std::move(label)});
    std::vector<EditOp> inverse;
    inverse.push_back(edit_op::DeleteLabel{area, SlotRef{0}});
    return build_edit_command(std::move(forward), std::move(inverse));
}

EditCommand map_command_add_shape(const AreaId& area, std::int32_t level,
                                  const element::Rectangle& box) {
    map::NewShape shape{.level = level,
                        .x = box.x,
                        .y = box.y,
                        .width = box.width,
                        .height = box.height,
                        .background_color = kNewShapeFill,
                        .stroke_color = std::nullopt,
                        .shape_type = map::ShapeType::Rectangle,
                        .border_radius = 0,
                        .stroke_width = 0.0F,
                        .is_secret = std::nullopt};
    std::vector<EditOp> forward;
    forward.push_back(edit_op::CreateShape{area, 0, std::move(shape)});
    std::vector<EditOp> inverse;
    inverse.push_back(edit_op::DeleteShape{area, SlotRef{0}});
    return build_edit_command(std::move(forward), std::move(inverse));
}

std::optional<EditCommand> map_command_set_item_rect(const model::MapperSnapshot& snapshot,
                                                     const AreaId& area, const MapItem& item,
                                                     const element::Rectangle& box) {
    const model::AreaIndex* index = area_in(snapshot, area);
    if (index == nullptr) return std::nullopt;
    const auto moved = [&box](auto patch) {
        patch.x = box.x;
        patch.y = box.y;
        patch.width = box.width;
        patch.height = box.height;
        return patch;
    };
    switch (item.kind) {
    case MapItem::Kind::Room:
        return std::nullopt;
    case MapItem::Kind::Label: {
        const auto* label = find_by_id(index->labels, item.id);
        if (label == nullptr) return std::nullopt;
        map::LabelUpdate patch = moved(map::LabelUpdate{});
        std::vector<EditOp> forward;
        forward.push_back(edit_op::UpdateLabel{area, ObjectRef{label->id}, patch});
        std::vector<EditOp> inverse;
        inverse.push_back(
            edit_op::UpdateLabel{area, ObjectRef{label->id}, label_fields_now(*label, patch)});
        return build_edit_command(std::move(forward), std::move(inverse));
    }
    case MapItem::Kind::Shape: {
        const auto* shape = find_by_id(index->shapes, item.id);
        if (shape == nullptr) return std::nullopt;
        map::ShapeUpdate patch = moved(map::ShapeUpdate{});
        std::vector<EditOp> forward;
        forward.push_back(edit_op::UpdateShape{area, ObjectRef{shape->id}, patch});
        std::vector<EditOp> inverse;
        inverse.push_back(
            edit_op::UpdateShape{area, ObjectRef{shape->id}, shape_fields_now(*shape, patch)});
        return build_edit_command(std::move(forward), std::move(inverse));
    }
    }
    return std::nullopt;
}

} // namespace tarvex_ui::windows::map_editor::commands
