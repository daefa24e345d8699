/*
 * Changes one area document in place and answers with success, the thing made, or the reason for a
 * refusal. Edits that take floats or tags check them before they search or write, so bad input is
 * turned away while the document is still untouched. Updating an exit, label or shape that is
 * absent fails, while deleting one that is absent succeeds. The functions here take no lock of
 * their own, so the caller must have the document to itself for the length of a call.
 */
#include "storage/document_edits.hpp"

#include "date_time/utc_time.hpp"
#include "map/tag.hpp"
#include "storage/area_edits.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

// Returns the bare `std::unexpected`, not a `CloudResult`, so that functions with different value
// types can all return it directly.
std::unexpected<CloudError> invalid_edit(std::string text) {
    return std::unexpected(CloudError{CloudError::InvalidInput{std::move(text)}});
}

// An empty optional stands for a field that was not given and passes; a plain float converts to a
// filled one. So {1.0, nothing} passes, while {1.0, NaN} or an infinity of either sign is refused.
CloudResult<void> refuse_non_finite(std::initializer_list<std::optional<float>> values) {
    for (const std::optional<float>& value : values) {
        if (value && !std::isfinite(*value)) {
            return invalid_edit("map coordinates, sizes and weights must be finite numbers");
        }
    }
    return {};
}

// Applies `change` to the first room numbered as `key`; a missing room fails the edit.
template <typename Change>
CloudResult<void> change_room(Document& area, const map::RoomKey& key, Change change) {
    // Only the room number is compared. The area id of the key serves the error alone, so the
    // caller must already have picked the document of that area.
    const auto found =
        std::ranges::find(area.rooms, key.room_number, &map::RoomWithDetails::room_number);
    if (found == area.rooms.end()) {
        return std::unexpected(CloudError{CloudError::RoomNotFound{key.area_id, key.room_number}});
    }
    // `change` runs at most once and its result is ignored, so anything that can be refused has to
    // be checked before `change_room` is called.
    change(*found);
    return {};
}

// A tag that is empty once normalised would name nothing a search could find.
CloudResult<std::string> checked_tag(std::string_view tag) {
    // The normalised form is what callers store and look up, so adding " shop " and removing
    // "Shop" both work on "SHOP".
    std::string normalized = map::normalize_tag(tag);
    if (normalized.empty()) return invalid_edit("room tags must not be empty");
    return normalized;
}

// Removes every entry with exactly this name; when there is none the list stays as it was.
void erase_named(std::vector<map::Property>& properties, std::string_view name) {
    std::erase_if(properties, [&](const map::Property& property) { return property.name == name; });
}

} // namespace

CloudResult<void> set_area_property_in(Document& area, std::string_view name, std::string value) {
    set_property_in_list(area.properties, name, std::move(value));
    return {};
}

CloudResult<void> delete_area_property_in(Document& area, std::string_view name) {
    erase_named(area.properties, name);
    return {};
}

CloudResult<map::Room> upsert_room_in(Document& area, const map::RoomKey& room,
                                      const map::RoomUpdate& update) {
    // Checked before the upsert, so a refused update neither changes a room nor adds one.
    if (auto refused = refuse_non_finite({update.x, update.y}); !refused) {
        // The error is wrapped again because a `CloudResult<void>` cannot be returned where a
        // `CloudResult<map::Room>` is expected.
        return std::unexpected(refused.error());
    }
    return upsert_room_in_details(area.rooms, room.area_id, room.room_number, update,
                                  tarvex_platform::date_time::utc_now());
}

CloudResult<void> delete_room_in(Document& area, const map::RoomKey& room) {
    delete_room_in_details(area.rooms, room.area_id, room.room_number);
    return {};
}

CloudResult<void> set_room_property_in(Document& area, const map::RoomKey& room,
                                       std::string_view name, std::string value) {
    // Moving `value` out inside the callable is fine because `change_room` calls it once at most.
    return change_room(area, room, [&](map::RoomWithDetails& stored) {
        set_property_in_list(stored.properties, name, std::move(value));
    });
}

CloudResult<void> delete_room_property_in(Document& area, const map::RoomKey& room,
                                          std::string_view name) {
    // A room without the property counts as success; a missing room still fails with
    // `RoomNotFound`.
    return change_room(area, room,
                       [&](map::RoomWithDetails& stored) { erase_named(stored.properties, name); });
}

CloudResult<void> add_room_tag_in(Document& area, const map::RoomKey& room, std::string_view tag) {
    // The tag is judged before the room is looked up, so an empty tag for a missing room reports
    // invalid input, not a missing room.
    auto checked = checked_tag(tag);
    if (!checked) return std::unexpected(checked.error());
    return change_room(area, room,
                       [&](map::RoomWithDetails& stored) { stored.tags.insert(*checked); });
}

CloudResult<void> remove_room_tag_in(Document& area, const map::RoomKey& room,
                                     std::string_view tag) {
    // Needs the same normalising as adding, or a tag typed in lower case would never match the
    // stored one. A tag the room does not have is no error.
    auto checked = checked_tag(tag);
    if (!checked) return std::unexpected(checked.error());
    return change_room(area, room,
                       [&](map::RoomWithDetails& stored) { stored.tags.erase(*checked); });
}

CloudResult<map::Exit> create_exit_in(Document& area, const map::RoomKey& from, map::NewExit exit) {
    // Comes before the exit is handed on, so a refused weight leaves the rooms alone.
    if (auto refused = refuse_non_finite({exit.weight}); !refused) {
        return std::unexpected(refused.error());
    }
    return create_exit_in_details(area.rooms, from, std::move(exit));
}

CloudResult<void> update_exit_in(Document& area, const map::ExitId& exit,
                                 const map::ExitChanges& changes) {
    if (auto refused = refuse_non_finite({changes.weight}); !refused) return refused;
    // The id does not tell which room holds the exit, so the rooms are searched in stored order.
    // If the third room has it, the first two are skipped and the search ends there.
    for (map::RoomWithDetails& room : area.rooms) {
        const auto found = std::ranges::find(room.exits, exit, &map::Exit::id);
        if (found == room.exits.end()) continue;
        apply_exit_changes(*found, changes);
        return {};
    }
    return std::unexpected(CloudError{CloudError::ExitNotFound{exit}});
}

CloudResult<void> delete_exit_in(Document& area, const map::ExitId& exit) {
    // Unlike the update, this goes on after a match, so copies of the exit in later rooms are
    // removed too.
    for (map::RoomWithDetails& room : area.rooms) {
        std::erase_if(room.exits, [&](const map::Exit& stored) { return stored.id == exit; });
    }
    return {};
}

CloudResult<map::Label> create_label_in(Document& area, map::NewLabel label) {
    if (auto refused = refuse_non_finite({label.x, label.y, label.width, label.height}); !refused) {
        return std::unexpected(refused.error());
    }
    // The id is made here, so the caller learns it only from the returned label. Optional fields
    // left out get their defaults now, and the stored label is complete.
    map::Label created{
        .id = tarvex_platform::uuid::random_uuid_v4(),
        .level = label.level,
        .x = label.x,
        .y = label.y,
        .width = label.width,
        .height = label.height,
        .horizontal_alignment = label.horizontal_alignment,
        .vertical_alignment = label.vertical_alignment,
        .text = std::move(label.text),
        .color = std::move(label.color),
        .background_color = std::move(label.background_color).value_or(""),
        .font_size = label.font_size,
        .font_weight = label.font_weight,
        .is_secret = label.is_secret.value_or(false),
    };
    // Stored as a copy because `created` is still needed as the answer.
    area.labels.push_back(created);
    return created;
}

CloudResult<void> update_label_in(Document& area, const map::LabelId& label,
                                  const map::LabelUpdate& update) {
    if (auto refused = refuse_non_finite({update.x, update.y, update.width, update.height});
        !refused) {
        return refused;
    }
    // The finite check has already passed here. The merge then builds a whole label from the
    // update and the stored one, which replaces the stored one in a single assignment.
    const auto found = std::ranges::find(area.labels, label, &map::Label::id);
    if (found == area.labels.end()) {
        return std::unexpected(CloudError{CloudError::LabelNotFound{label}});
    }
    *found = merge_label_update(update, *found);
    return {};
}

CloudResult<void> delete_label_in(Document& area, const map::LabelId& label) {
    // Deleting the same label twice succeeds both times.
    std::erase_if(area.labels, [&](const map::Label& stored) { return stored.id == label; });
    return {};
}

CloudResult<map::Shape> create_shape_in(Document& area, map::NewShape shape) {
    if (auto refused = refuse_non_finite(
            {shape.x, shape.y, shape.width, shape.height, shape.border_radius, shape.stroke_width});
        !refused) {
        return std::unexpected(refused.error());
    }
    // Used only when no width is given: a shape without one is stored with 1.0, one with 2.5 keeps
    // 2.5, and an explicit 0 stays 0.
    constexpr float kDefaultStrokeWidth = 1.0F;
    map::Shape created{
        .id = tarvex_platform::uuid::random_uuid_v4(),
        .level = shape.level,
        .x = shape.x,
        .y = shape.y,
        .width = shape.width,
        .height = shape.height,
        .background_color = std::move(shape.background_color),
        .stroke_color = std::move(shape.stroke_color),
        .shape_type = shape.shape_type,
        .border_radius = shape.border_radius,
        .stroke_width = shape.stroke_width.value_or(kDefaultStrokeWidth),
        .is_secret = shape.is_secret.value_or(false),
    };
    // As for labels, the document gets a copy and the caller gets the shape with its new id.
    area.shapes.push_back(created);
    return created;
}

CloudResult<void> update_shape_in(Document& area, const map::ShapeId& shape,
                                  const map::ShapeUpdate& update) {
    // A float that is not finite is reported even when the shape does not exist, since the lookup
    // comes later.
    if (auto refused = refuse_non_finite({update.x, update.y, update.width, update.height,
                                          update.border_radius, update.stroke_width});
        !refused) {
        return refused;
    }
    const auto found = std::ranges::find(area.shapes, shape, &map::Shape::id);
    if (found == area.shapes.end()) {
        return std::unexpected(CloudError{CloudError::ShapeNotFound{shape}});
    }
    *found = merge_shape_update(update, *found);
    return {};
}

CloudResult<void> delete_shape_in(Document& area, const map::ShapeId& shape) {
    // An id that matches no shape leaves the list unchanged and still succeeds.
    std::erase_if(area.shapes, [&](const map::Shape& stored) { return stored.id == shape; });
    return {};
}

} // namespace tarvex_maps::storage
