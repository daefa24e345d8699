/*
 * Keeps whole areas in a hash map in memory and applies map operations to them directly. Changes
 * to a stored area run through edit_area, which takes the exclusive lock, finds the area, runs a
 * lambda on it and raises rev on success; creating and deleting areas lock the map themselves, and
 * reads copy under a shared lock. Checks for finite floats come before the lock is taken. No
 * coroutine here suspends while holding the lock, so it is released on the thread that took it, as
 * std::shared_mutex requires.
 */
#include "backends/ephemeral_backend.hpp"

#include "backends/area_edits.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <random>

namespace tarvex_cloud::backends {
namespace {

// Returning std::unexpected rather than a finished result lets the same helper serve operations of
// every result type, since it converts to any CloudResult.
std::unexpected<CloudError> not_stored() {
    return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
}

std::unexpected<CloudError> invalid(std::string text) {
    return std::unexpected(CloudError{CloudError::InvalidInput{std::move(text)}});
}

// A float that is not finite has no JSON form: the area could not be written any more.
std::optional<CloudError> non_finite(std::initializer_list<std::optional<float>> values) {
    // Absent values are skipped, so a partial update is judged only by the fields it sets. Plain
    // floats convert to filled optionals, which lets create and update calls share this check. NaN
    // and both infinities are refused; zero and negative numbers pass.
    for (const std::optional<float>& value : values) {
        if (value && !std::isfinite(*value)) {
            return CloudError{CloudError::InvalidInput{"map coordinates, sizes and weights "
                                                       "must be finite numbers"}};
        }
    }
    return std::nullopt;
}

map::UtcTime now() {
    // The tick of system_clock differs between standard libraries, so the cast gives the stored
    // times one fixed unit.
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// Adding and removing must both use this form, or a tag stored from " inn " as "INN" could not be
// removed by asking for "Inn".
std::string normalized_tag(std::string_view tag) {
    return tarvex_platform::text::to_unicode_uppercase(
        tarvex_platform::text::trim_white_space(tag));
}

// Linear search by number. The pointer leads into the stored list, so use it only within the
// running edit and not after rooms have been added or removed; null means there is no such room.
map::RoomWithDetails* room_in(map::AreaWithDetails& area, std::int32_t room_number) {
    const auto found =
        std::ranges::find(area.rooms, room_number, &map::RoomWithDetails::room_number);
    return found == area.rooms.end() ? nullptr : &*found;
}

std::unexpected<CloudError> room_not_found(const RoomKey& room) {
    return std::unexpected(CloudError{CloudError::RoomNotFound{room.area_id, room.room_number}});
}

// Applies `change` to the room `key` names; a missing room fails the edit.
template <typename Change>
CloudResult<void> change_room(map::AreaWithDetails& area, const RoomKey& key, Change change) {
    map::RoomWithDetails* room = room_in(area, key.room_number);
    // The test comes before the change is called, so a failed edit has touched nothing and
    // edit_area leaves rev alone.
    if (room == nullptr) return room_not_found(key);
    change(*room);
    return {};
}

} // namespace

std::size_t EphemeralBackend::AreaIdHash::operator()(const AreaId& id) const {
    // Drawn once per process; initialisation of a local static is thread-safe. Hash values
    // therefore differ between runs and must not be stored or compared across processes.
    static const std::uint64_t kSeed = std::random_device{}();
    std::uint64_t halves[2];
    // Copying the bytes avoids alignment and aliasing trouble. It reads 16 bytes, so the id must
    // hold at least that many.
    std::memcpy(halves, id.bytes.data(), sizeof halves);
    // A final mix of both halves with the seed (the finaliser of MurmurHash3).
    std::uint64_t mixed = halves[0] ^ std::rotl(halves[1], 31) ^ kSeed;
    // Each step below can be undone: a shift-xor by 33 loses nothing, and multiplying by an odd
    // constant is reversible modulo 2^64. The mixing thus adds no collisions beyond those from
    // folding two halves into one. The rotation before it keeps equal halves from cancelling: with
    // both halves 1 the fold gives 0x80000001 before the seed, where a plain xor would give 0.
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53ULL;
    mixed ^= mixed >> 33;
    return static_cast<std::size_t>(mixed);
}

// An ordinary function and not a coroutine: the edit runs to its end under the lock, which is why
// callers can capture their parameters by reference and move out of them. The edit must not call
// back into this backend, because the lock is not recursive.
template <typename Edit>
auto EphemeralBackend::edit_area(const AreaId& area, Edit edit)
    -> decltype(edit(std::declval<map::AreaWithDetails&>())) {
    const std::unique_lock lock(mutex_);
    const auto found = areas_.find(area);
    if (found == areas_.end()) return not_stored();
    // Nothing is rolled back when an edit fails, so every edit has to finish its checks before its
    // first change.
    auto result = edit(found->second);
    // Raised under the same lock as the change, so no reader sees new content with the old rev. An
    // area created with rev 1 has rev 3 after two successful edits and a failed one between them.
    if (result) ++found->second.area.rev;
    return result;
}

MapBackend::Task<map::Area> EphemeralBackend::create_area(NewArea request) {
    map::AreaWithDetails document;
    map::Area& area = document.area;
    area.id = tarvex_platform::uuid::random_uuid_v4();
    area.name = std::move(request.name);
    area.rev = 1;
    area.created_at = now();
    area.access = map::AreaAccess{true, true, true, true, true, true};
    // Copied before the document is moved into the map, because area refers into that document and
    // would name a moved-from object afterwards.
    map::Area created = area;
    {
        const std::unique_lock lock(mutex_);
        areas_.emplace(created.id, std::move(document));
    }
    co_return created;
}

MapBackend::Task<std::vector<map::Area>> EphemeralBackend::list_areas() {
    std::vector<map::Area> areas;
    {
        const std::shared_lock lock(mutex_);
        // Reserving under the lock uses the exact count, so the vector does not regrow while the
        // areas are copied. Only the area records are copied, not their rooms, labels or shapes,
        // and their order is that of the hash map, which is unspecified.
        areas.reserve(areas_.size());
        for (const auto& [id, document] : areas_)
            areas.push_back(document.area);
    }
    co_return areas;
}

MapBackend::Task<map::AreaWithDetails> EphemeralBackend::get_area(AreaId area) {
    std::optional<map::AreaWithDetails> copy;
    {
        // The copy has to be complete before the lock is released, since a writer may change or
        // erase the area right after. Moving it out later needs no lock.
        const std::shared_lock lock(mutex_);
        if (const auto found = areas_.find(area); found != areas_.end()) copy = found->second;
    }
    if (!copy) co_return not_stored();
    co_return std::move(*copy);
}

MapBackend::Task<void> EphemeralBackend::update_area(AreaId area, std::optional<std::string> name,
                                                     AtlasChange atlas) {
    // The result type is spelled out because the two returns have different types and an empty
    // brace list cannot be deduced. An unknown area is reported before the folder request is
    // looked at, since edit_area searches first.
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        if (std::holds_alternative<AtlasChange::FileInto>(atlas.change)) {
            return invalid("session maps can't be filed into folders");
        }
        // Without a name the stored one stays, but the edit still counts as successful and raises
        // rev.
        if (name) document.area.name = std::move(*name);
        return {};
    });
}

MapBackend::Task<void> EphemeralBackend::delete_area(AreaId area) {
    {
        const std::unique_lock lock(mutex_);
        // Erasing by key does nothing when the area is absent, and the result does not tell the
        // two cases apart.
        areas_.erase(area);
    }
    co_return CloudResult<void>();
}

MapBackend::Task<void> EphemeralBackend::set_area_property(AreaId area, std::string name,
                                                           std::string value) {
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // Moving the value is allowed because edit_area runs the lambda at most once.
        set_property_in_list(document.properties, name, std::move(value));
        return {};
    });
}

MapBackend::Task<void> EphemeralBackend::delete_area_property(AreaId area, std::string name) {
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // A name that is not present removes nothing, yet the edit succeeds and rev goes up.
        std::erase_if(document.properties,
                      [&](const map::Property& property) { return property.name == name; });
        return {};
    });
}

MapBackend::Task<map::Room> EphemeralBackend::upsert_room(RoomKey room, RoomUpdate update) {
    // Refusing here, before the area is looked up, means bad coordinates are reported even if the
    // area does not exist.
    if (auto refused = non_finite({update.x, update.y})) co_return std::unexpected(*refused);
    co_return edit_area(room.area_id,
                        [&](map::AreaWithDetails& document) -> CloudResult<map::Room> {
                            // The time is taken inside the edit, under the lock, so it belongs to
                            // the moment of the change and not to the time spent waiting.
                            return upsert_room_in_details(document.rooms, room.area_id,
                                                          room.room_number, update, now());
                        });
}

MapBackend::Task<void> EphemeralBackend::delete_room(RoomKey room) {
    co_return edit_area(room.area_id, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // Success is returned whatever was stored, so deleting a room twice succeeds twice; the
        // property and tag operations, by contrast, fail with RoomNotFound on a missing room.
        delete_room_in_details(document.rooms, room.area_id, room.room_number);
        return {};
    });
}

MapBackend::Task<void> EphemeralBackend::set_room_property(RoomKey room, std::string name,
                                                           std::string value) {
    // Two lookups are nested: edit_area finds the area, change_room the room. The failure of
    // either comes back as the result, and rev is raised only if both succeed.
    co_return edit_area(room.area_id, [&](map::AreaWithDetails& document) {
        return change_room(document, room, [&](map::RoomWithDetails& stored) {
            set_property_in_list(stored.properties, name, std::move(value));
        });
    });
}

MapBackend::Task<void> EphemeralBackend::delete_room_property(RoomKey room, std::string name) {
    co_return edit_area(room.area_id, [&](map::AreaWithDetails& document) {
        return change_room(document, room, [&](map::RoomWithDetails& stored) {
            std::erase_if(stored.properties,
                          [&](const map::Property& property) { return property.name == name; });
        });
    });
}

MapBackend::Task<void> EphemeralBackend::add_room_tag(RoomKey room, std::string tag) {
    co_return edit_area(room.area_id, [&](map::AreaWithDetails& document) {
        return change_room(document, room, [&](map::RoomWithDetails& stored) {
            // Normalising happens after the room is found, so a missing room is reported without
            // looking at the tag.
            stored.tags.insert(normalized_tag(tag));
        });
    });
}

MapBackend::Task<void> EphemeralBackend::remove_room_tag(RoomKey room, std::string tag) {
    co_return edit_area(room.area_id, [&](map::AreaWithDetails& document) {
        return change_room(document, room, [&](map::RoomWithDetails& stored) {
            stored.tags.erase(normalized_tag(tag));
        });
    });
}

MapBackend::Task<map::Exit> EphemeralBackend::create_exit(RoomKey from, NewExit exit) {
    if (auto refused = non_finite({exit.weight})) co_return std::unexpected(*refused);
    co_return edit_area(from.area_id, [&](map::AreaWithDetails& document) {
        // The whole key is passed, not just the room number, and the helper's result type becomes
        // that of the edit.
        return create_exit_in_details(document.rooms, from, std::move(exit));
    });
}

MapBackend::Task<void> EphemeralBackend::update_exit(AreaId area, ExitId exit,
                                                     ExitChanges changes) {
    if (auto refused = non_finite({changes.weight})) co_return std::unexpected(*refused);
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // Exits are stored inside their rooms and the id does not say which, so rooms are searched
        // in turn and the first match ends the search. ExitNotFound is returned only after all
        // rooms have been tried.
        for (map::RoomWithDetails& room : document.rooms) {
            const auto found = std::ranges::find(room.exits, exit, &map::Exit::id);
            if (found == room.exits.end()) continue;
            apply_exit_changes(*found, changes);
            return {};
        }
        return std::unexpected(CloudError{CloudError::ExitNotFound{exit}});
    });
}

MapBackend::Task<void> EphemeralBackend::delete_exit(AreaId area, ExitId exit) {
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // Every room is visited, without stopping at a match. An unknown id still gives success,
        // unlike in update_exit.
        for (map::RoomWithDetails& room : document.rooms) {
            std::erase_if(room.exits, [&](const map::Exit& stored) { return stored.id == exit; });
        }
        return {};
    });
}

MapBackend::Task<map::Label> EphemeralBackend::create_label(AreaId area, NewLabel label) {
    if (auto refused = non_finite({label.x, label.y, label.width, label.height})) {
        co_return std::unexpected(*refused);
    }
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<map::Label> {
        // The id is chosen here, not by the caller, and the returned copy equals the stored label,
        // so the caller can use its id at once for updates. An absent is_secret becomes false.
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
        document.labels.push_back(created);
        return created;
    });
}

MapBackend::Task<void> EphemeralBackend::update_label(AreaId area, LabelId label,
                                                      LabelUpdate update) {
    if (auto refused = non_finite({update.x, update.y, update.width, update.height})) {
        co_return std::unexpected(*refused);
    }
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // The label is looked up before anything is merged; the merge then builds a full label
        // from the update and the stored one and assigns it as a whole.
        const auto found = std::ranges::find(document.labels, label, &map::Label::id);
        if (found == document.labels.end()) {
            return std::unexpected(CloudError{CloudError::LabelNotFound{label}});
        }
        *found = merge_label_update(update, *found);
        return {};
    });
}

MapBackend::Task<void> EphemeralBackend::delete_label(AreaId area, LabelId label) {
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        std::erase_if(document.labels,
                      [&](const map::Label& stored) { return stored.id == label; });
        return {};
    });
}

MapBackend::Task<map::Shape> EphemeralBackend::create_shape(AreaId area, NewShape shape) {
    if (auto refused = non_finite({shape.x, shape.y, shape.width, shape.height, shape.border_radius,
                                   shape.stroke_width})) {
        co_return std::unexpected(*refused);
    }
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<map::Shape> {
        // Used only when no width is given: an absent width is stored as 1.0, while an explicit 0
        // stays 0.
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
        document.shapes.push_back(created);
        return created;
    });
}

MapBackend::Task<void> EphemeralBackend::update_shape(AreaId area, ShapeId shape,
                                                      ShapeUpdate update) {
    if (auto refused = non_finite({update.x, update.y, update.width, update.height,
                                   update.border_radius, update.stroke_width})) {
        co_return std::unexpected(*refused);
    }
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // Same order as for labels: find first, then replace the stored shape with the merged one,
        // so an unknown id changes nothing.
        const auto found = std::ranges::find(document.shapes, shape, &map::Shape::id);
        if (found == document.shapes.end()) {
            return std::unexpected(CloudError{CloudError::ShapeNotFound{shape}});
        }
        *found = merge_shape_update(update, *found);
        return {};
    });
}

MapBackend::Task<void> EphemeralBackend::delete_shape(AreaId area, ShapeId shape) {
    co_return edit_area(area, [&](map::AreaWithDetails& document) -> CloudResult<void> {
        // Comparing by id means an unknown shape simply matches nothing, and the call still
        // succeeds.
        std::erase_if(document.shapes,
                      [&](const map::Shape& stored) { return stored.id == shape; });
        return {};
    });
}

} // namespace tarvex_cloud::backends
