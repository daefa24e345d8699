#include "windows/map_editor/commands/clipboard.hpp"

#include "logging/log.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/commands/room_commands.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvex_ui::windows::map_editor::commands {
namespace {

namespace logging = tarvex_platform::logging;

const logging::Target kPasteLog{"tarvex_ui::windows::map_editor::commands"};

ExitCopy exit_copy(const model::IndexedExit& exit) {
    return {.path = exit.path(),
            .command = exit.command(),
            .color = exit.color(),
            .to_room_number = exit.to_room_number,
            .weight = exit.weight,
            .to_area_id = exit.to_area_id,
            .is_hidden = exit.is_hidden,
            .is_closed = exit.is_closed,
            .is_locked = exit.is_locked,
            .is_secret = exit.is_secret,
            .to_unknown = exit.to_unknown,
            .style = exit.style(),
            .from_direction = exit.from_direction,
            .to_direction = exit.to_direction};
}

RoomCopy room_copy(const model::IndexedRoom& room) {
    RoomCopy copy{.room_number = room.room_number,
                  .title = std::string(room.title()),
                  .description = std::string(room.description()),
                  .color = room.color(),
                  .external_id = room.external_id,
                  .level = room.level,
                  .x = room.x,
                  .y = room.y,
                  .is_secret = room.is_secret,
                  .properties = {},
                  .exits = {}};
    for (const auto& [name, value] : room.properties()) {
        copy.properties.push_back({name, value.value, value.is_secret});
    }
    std::ranges::sort(copy.properties, [](const map::Property& a, const map::Property& b) {
        return std::tie(a.name, a.value) < std::tie(b.name, b.value);
    });
    for (const model::IndexedExit& exit : room.exits) {
        copy.exits.push_back(exit_copy(exit));
    }
    return copy;
}

std::optional<std::string> unless_empty_text(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Hands out the numbers of one paste: the first free one from a candidate that only rises.
// The area's own map by number tells the numbers it holds, so a paste costs what it pastes.
class Numbering {
public:
    Numbering(const model::AreaIndex& area, bool same_area)
        : area_(area), next_(std::int64_t{area.highest_room_number} + 1), same_area_(same_area) {}

    /// The number of the copy of room `old`; none when no number is left.
    std::optional<RoomNumber> number_for(RoomNumber old) {
        if (!same_area_ && !taken(old)) return take(old);
        while (next_ <= std::numeric_limits<RoomNumber>::max() &&
               taken(static_cast<RoomNumber>(next_))) {
            ++next_;
        }
        if (next_ > std::numeric_limits<RoomNumber>::max()) return std::nullopt;
        const auto number = static_cast<RoomNumber>(next_++);
        return take(number);
    }

    [[nodiscard]] bool existed(RoomNumber number) const {
        return area_.rooms_by_number.contains(number);
    }

private:
    [[nodiscard]] bool taken(RoomNumber number) const {
        return existed(number) || handed_out_.contains(number);
    }
    RoomNumber take(RoomNumber number) {
        handed_out_.insert(number);
        return number;
    }

    const model::AreaIndex& area_;
    boost::unordered_flat_set<RoomNumber> handed_out_;
    std::int64_t next_;
    bool same_area_;
};

struct PasteContext {
    const model::MapperSnapshot& snapshot;
    AreaId target;
    AreaId link_source;
    SecretFlags secrets;
    const boost::unordered_flat_map<RoomNumber, RoomNumber>& numbers;
};

map::NewExit pasted_exit(const ExitCopy& copy, const PasteContext& paste) {
    map::NewExit exit{.from_direction = copy.from_direction,
                      .path = copy.path,
                      .is_hidden = copy.is_hidden,
                      .is_closed = copy.is_closed,
                      .is_locked = copy.is_locked,
                      .weight = copy.weight,
                      .command = copy.command,
                      .style = copy.style,
                      .is_secret = paste.secrets.of(copy)};
    if (copy.to_unknown || !copy.to_room_number) return exit;
    if (copy.to_area_id && *copy.to_area_id != paste.link_source) {
        // A link into another map stays while that map is loaded.
        if (area_in(paste.snapshot, *copy.to_area_id) == nullptr) return exit;
        exit.to_area_id = copy.to_area_id;
        exit.to_room_number = copy.to_room_number;
        exit.to_direction = copy.to_direction;
        return exit;
    }
    const auto mapped = paste.numbers.find(*copy.to_room_number);
    if (mapped == paste.numbers.end()) return exit;
    exit.to_area_id = paste.target;
    exit.to_room_number = mapped->second;
    exit.to_direction = copy.to_direction;
    return exit;
}

std::optional<map::ExitChanges> exit_follow_up(const ExitCopy& copy) {
    if (!copy.color && copy.style == map::ExitStyle::Normal) return std::nullopt;
    map::ExitChanges follow_up;
    follow_up.color = copy.color;
    follow_up.style = copy.style;
    return follow_up;
}

RoomPatch pasted_room(const RoomCopy& copy, RoomNumber number, const PastePlace& place,
                      SecretFlags secrets) {
    map::RoomUpdate update{.title = copy.title,
                           .description = copy.description,
                           .level = copy.level,
                           .x = copy.x + place.dx,
                           .y = copy.y + place.dy,
                           .color = copy.color,
                           .is_secret = secrets.of(copy),
                           .external_id = {}};
    if (copy.external_id) update.external_id.change = map::ExternalIdChange::Set{*copy.external_id};
    return {number, std::move(update)};
}

map::NewLabel pasted_label(const selection::LabelCopy& copy, std::int32_t level,
                           const PastePlace& place, SecretFlags secrets) {
    return {.level = level,
            .x = copy.x + place.dx,
            .y = copy.y + place.dy,
            .width = copy.width,
            .height = copy.height,
            .horizontal_alignment = copy.horizontal_alignment,
            .vertical_alignment = copy.vertical_alignment,
            .text = copy.text,
            .color = copy.color,
            .background_color = copy.background_color,
            .font_size = copy.font_size,
            .font_weight = copy.font_weight,
            .is_secret = secrets.of(copy)};
}

map::NewShape pasted_shape(const selection::ShapeCopy& copy, std::int32_t level,
                           const PastePlace& place, SecretFlags secrets) {
    return {.level = level,
            .x = copy.x + place.dx,
            .y = copy.y + place.dy,
            .width = copy.width,
            .height = copy.height,
            .background_color = unless_empty_text(copy.background_color),
            .stroke_color = unless_empty_text(copy.stroke_color),
            .shape_type = copy.shape_type,
            .border_radius = copy.border_radius,
            .stroke_width = copy.stroke_width,
            .is_secret = secrets.of(copy)};
}

} // namespace

std::optional<MapClipboard> copy_selection(const model::AreaIndex& area,
                                           std::span<const MapItem> selection, RoomCopying rooms) {
    MapClipboard clipboard;
    clipboard.source_area = area.id;
    std::vector<RoomNumber> numbers;
    for (const MapItem& item : selection) {
        switch (item.kind) {
        case MapItem::Kind::Room:
            if (rooms == RoomCopying::Allowed) numbers.push_back(item.room_number);
            break;
        case MapItem::Kind::Label:
            if (const auto* label = tarvex_mapview::view::find_by_id(area.labels, item.id)) {
                clipboard.labels.push_back(selection::label_copy(*label));
            }
            break;
        case MapItem::Kind::Shape:
            if (const auto* shape = tarvex_mapview::view::find_by_id(area.shapes, item.id)) {
                clipboard.shapes.push_back(selection::shape_copy(*shape));
            }
            break;
        }
    }
    std::ranges::sort(numbers);
    for (RoomNumber number : numbers) {
        if (const model::SharedRoom room = model::area_find_room(area, number)) {
            clipboard.rooms.push_back(room_copy(*room));
        }
    }
    if (clipboard.rooms.empty() && clipboard.labels.empty() && clipboard.shapes.empty()) {
        return std::nullopt;
    }
    return clipboard;
}

std::optional<Pasted> map_command_paste(const model::MapperSnapshot& snapshot, const AreaId& target,
                                        const MapClipboard& clipboard, PastePlace place) {
    if (clipboard.rooms.empty() && clipboard.labels.empty() && clipboard.shapes.empty()) {
        return std::nullopt;
    }
    const model::AreaIndex* area = area_in(snapshot, target);
    if (area == nullptr) return std::nullopt;
    const bool same_area = clipboard.source_area == target;
    const SecretFlags secrets = secret_flags_for(*area);

    Pasted pasted;
    boost::unordered_flat_map<RoomNumber, RoomNumber> numbers;
    std::vector<RoomPatch> patches;
    if (!clipboard.rooms.empty()) {
        Numbering numbering(*area, same_area);
        for (const RoomCopy& copy : clipboard.rooms) {
            const std::optional<RoomNumber> number = numbering.number_for(copy.room_number);
            if (!number) {
                logging::info(kPasteLog, "map editor: not pasting — no room number is left");
                return std::nullopt;
            }
            if (numbering.existed(*number)) {
                logging::error(kPasteLog, "paste remap produced an occupied room number");
                return std::nullopt;
            }
            numbers.insert_or_assign(copy.room_number, *number);
            pasted.rooms.push_back(*number);
            patches.push_back(pasted_room(copy, *number, place, secrets));
        }
    }

    std::vector<EditOp> forward;
    std::vector<EditOp> inverse;
    tarvex_maps::mapper::SecretMarks marks;
    marks.area_id = target;
    if (!patches.empty()) forward.push_back(edit_op::CreateRooms{target, std::move(patches)});
    const PasteContext context{snapshot, target, clipboard.source_area.value_or(target), secrets,
                               numbers};
    std::size_t slot = 0;
    for (std::size_t i = 0; i < clipboard.rooms.size(); ++i) {
        const RoomCopy& copy = clipboard.rooms[i];
        const RoomNumber number = pasted.rooms[i];
        for (const map::Property& property : copy.properties) {
            forward.push_back(
                edit_op::SetRoomProperty{target, number, property.name, property.value});
            if (secrets.of(property).value_or(false)) {
                marks.room_properties.push_back({number, property.name});
            }
        }
        for (const ExitCopy& exit : copy.exits) {
            forward.push_back(edit_op::CreateExit{.area = target,
                                                  .room_number = number,
                                                  .slot = slot++,
                                                  .exit = pasted_exit(exit, context),
                                                  .follow_up = exit_follow_up(exit)});
        }
        inverse.push_back(edit_op::DeleteRoom{target, number});
    }
    for (const selection::LabelCopy& copy : clipboard.labels) {
        const std::int32_t level = same_area ? place.level : copy.level;
        forward.push_back(
            edit_op::CreateLabel{target, slot, pasted_label(copy, level, place, secrets)});
        inverse.push_back(edit_op::DeleteLabel{target, SlotRef{slot}});
        ++slot;
    }
    for (const selection::ShapeCopy& copy : clipboard.shapes) {
        const std::int32_t level = same_area ? place.level : copy.level;
        forward.push_back(
            edit_op::CreateShape{target, slot, pasted_shape(copy, level, place, secrets)});
        inverse.push_back(edit_op::DeleteShape{target, SlotRef{slot}});
        ++slot;
    }
    if (!marks.room_properties.empty())
        forward.push_back(edit_op::SetSecretMarks{std::move(marks)});
    pasted.command = build_edit_command(std::move(forward), std::move(inverse));
    return pasted;
}

} // namespace tarvex_ui::windows::map_editor::commands
