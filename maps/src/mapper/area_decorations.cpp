/*
 * Edits what an area holds besides its layout: labels, shapes, named properties and secret flags.
 * An edit builds a changed copy of the loaded area with a raised revision, and publish_area_edit
 * commits that copy as the new snapshot. Updates and deletes publish locally and then send a sync
 * op, while creates wait for the backend's answer and publish the item it returned. Secret marks
 * gather their room changes first, so that rooms, exits, labels, shapes and properties appear in
 * one published change.
 */
#include "mapper/finite_values.hpp"
#include "mapper/mapper.hpp"
#include "mapper/publish.hpp"
#include "mapper/room_batches.hpp"
#include "storage/area_edits.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <deque>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

// Puts `item` in place of the one with the same id, or adds it when there is none. The new item
// goes to the end in both cases: upserting b into [a, b, c] gives [a, c, b], so positions in the
// list are not stable across updates.
template <typename Item>
std::vector<Item> upserted(const std::vector<Item>& items, const Item& item) {
    std::vector<Item> changed;
    changed.reserve(items.size() + 1);
    for (const Item& kept : items) {
        if (kept.id != item.id) changed.push_back(kept);
    }
    changed.push_back(item);
    return changed;
}

// Publishes `edit` of a copy of the loaded area; `edit` answers false when it found nothing
// to change, and then nothing is published.
template <typename Edit>
void publish_area_edit(Mapper& mapper, const map::AreaId& area, Edit edit) {
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, area);
        // An area that is not in the snapshot ends like an edit without a change: `edit` is not
        // run, and the caller gets no sign of it.
        if (index == nullptr) return nullptr;
        std::optional<model::AreaIndex> changed = edit(*index);
        if (!changed) return nullptr;
        return commit(current, area, std::move(*changed));
    });
}

// Merges `patch` into the stored item with this id and hands the full item to `upsert`, which also
// raises the revision. An unknown id gives nullopt, so a patch cannot create an item. `patch` is
// only read here, which lets callers move it into a sync op afterwards.
template <typename Item, typename Update, typename Merge, typename Upsert>
std::optional<model::AreaIndex> with_updated(const model::AreaIndex& index,
                                             const std::vector<Item>& items, const map::Uuid& id,
                                             const Update& patch, Merge merge, Upsert upsert) {
    const auto found = std::ranges::find(items, id, &Item::id);
    if (found == items.end()) return std::nullopt;
    return upsert(index, merge(patch, *found));
}

// The member pointer picks the list, so labels and shapes share this code. The revision rises even
// when no item has the id.
template <typename Item>
model::AreaIndex without_item(const model::AreaIndex& index,
                              std::vector<Item> model::AreaIndex::*items, const map::Uuid& id) {
    model::AreaIndex changed = model::clone_area_index(index);
    std::erase_if(changed.*items, [&id](const Item& item) { return item.id == id; });
    ++changed.rev;
    return changed;
}

// The rooms a marking changes, each copied once from the area on its first change.
class MarkedRooms {
public:
    // Keeps a reference to the area, which must outlive this object.
    explicit MarkedRooms(const model::AreaIndex& index) : index_(index) {}

    // The copy of the room of `number` to change, or null when the area has no such room.
    model::IndexedRoom* edit(model::RoomNumber number) {
        // The size before the append is the index the new copy will get: the first room edited
        // takes 0, the second 1. One lookup thus serves both to find an earlier copy and to
        // reserve a place for a new one.
        const auto [found, made] = places_.try_emplace(number, rooms_.size());
        if (!made) return &rooms_[found->second];
        const model::SharedRoom room = model::area_find_room(index_, number);
        if (!room) {
            // The place was entered before the room was looked up. Left in, it would point past
            // the end of `rooms_`, and a later call for the same number would read there.
            places_.erase(found);
            return nullptr;
        }
        return &rooms_.emplace_back(*room);
    }

    // The room of `number` as the marking leaves it so far.
    const model::IndexedRoom* current(model::RoomNumber number, const model::IndexedRoom& held) {
        // Falls back to `held`, the area's own room, so that a check for a difference costs no
        // copy.
        const auto found = places_.find(number);
        return found == places_.end() ? &held : &rooms_[found->second];
    }

    // Moves the copies out into shared, immutable rooms. `places_` still names them afterwards, so
    // the object is spent, hence the rvalue qualifier.
    std::vector<model::SharedRoom> take() && {
        std::vector<model::SharedRoom> rooms;
        rooms.reserve(rooms_.size());
        for (model::IndexedRoom& room : rooms_) {
            rooms.push_back(std::make_shared<const model::IndexedRoom>(std::move(room)));
        }
        return rooms;
    }

private:
    const model::AreaIndex& index_;
    boost::unordered_flat_map<model::RoomNumber, std::size_t> places_;
    // Appending to a deque leaves references to its elements valid, so a pointer from edit()
    // survives later calls for other rooms.
    std::deque<model::IndexedRoom> rooms_;
};

// A missing property answers false, so marking an unknown name changes nothing.
bool property_differs(const model::Properties& properties, std::string_view name, bool secret) {
    const model::PropertyValue* value = model::find_property(properties, name);
    return value != nullptr && value->is_secret != secret;
}

// The exits of `marks` that change, by the number of the room holding them: one pass over the
// rooms' exits against a set of the ids, ended once every id is found.
boost::unordered_flat_map<model::RoomNumber, std::vector<map::Uuid>>
exits_by_room(const model::AreaIndex& index, const SecretMarks& marks) {
    boost::unordered_flat_map<model::RoomNumber, std::vector<map::Uuid>> found;
    if (marks.exits.empty()) return found;
    const boost::unordered_flat_set<map::Uuid, tarvex_platform::uuid::UuidHash> asked(
        marks.exits.begin(), marks.exits.end());
    // Counts distinct ids, since the set has dropped repeats. An id that no room has keeps this
    // above zero, and the pass then covers the whole area.
    std::size_t left = asked.size();
    for (const auto& [number, room] : index.rooms_by_number) {
        for (const model::IndexedExit& exit : room->exits) {
            if (!asked.contains(exit.id)) continue;
            --left;
            // An exit that already has the wanted flag counts as found but is not recorded. With
            // exits A and B asked and A already marked, `left` goes from 2 to 0 while only B is
            // listed.
            if (exit.is_secret != marks.secret) found[number].push_back(exit.id);
        }
        if (left == 0) break;
    }
    return found;
}

// The rooms `marks` change, each with every mark of it written in.
std::vector<model::SharedRoom> marked_rooms(const model::AreaIndex& index,
                                            const SecretMarks& marks) {
    MarkedRooms rooms(index);
    for (model::RoomNumber number : marks.rooms) {
        const model::SharedRoom held = model::area_find_room(index, number);
        // Compares against the working copy, so a number listed twice is skipped the second time.
        // Rooms that already match are never copied, which keeps them out of the result.
        if (!held || rooms.current(number, *held)->is_secret == marks.secret) continue;
        // The null answer of edit() cannot occur here, because the same lookup has just found the
        // room.
        rooms.edit(number)->is_secret = marks.secret;
    }
    for (const RoomPropertyName& property : marks.room_properties) {
        const model::SharedRoom held = model::area_find_room(index, property.room_number);
        if (!held || !property_differs(rooms.current(property.room_number, *held)->properties(),
                                       property.name, marks.secret)) {
            continue;
        }
        rooms.edit(property.room_number)->edit_extras([&](model::RoomExtras& extras) {
            for (auto& [name, value] : extras.properties) {
                if (name == property.name) value.is_secret = marks.secret;
            }
        });
    }
    for (const auto& [number, exits] : exits_by_room(index, marks)) {
        model::IndexedRoom* room = rooms.edit(number);
        // Works from the copy that may already carry the room and property marks, and so has to
        // start from `*room` and not from the area's room. A null result leaves the copy as it is.
        if (model::SharedRoom marked =
                model::room_with_exit_secret_marks(*room, marks.secret, exits)) {
            *room = *marked;
        }
    }
    return std::move(rooms).take();
}

// Marks the items of `ids`; answers whether one changed.
template <typename Item>
bool mark_items(std::vector<Item>& items, std::span<const map::Uuid> ids, bool secret) {
    if (ids.empty()) return false;
    const boost::unordered_flat_set<map::Uuid, tarvex_platform::uuid::UuidHash> asked(ids.begin(),
                                                                                      ids.end());
    bool changed = false;
    for (Item& item : items) {
        // The flag is compared first, so items that already match skip the hash lookup and do not
        // count as a change.
        if (item.is_secret == secret || !asked.contains(item.id)) continue;
        item.is_secret = secret;
        changed = true;
    }
    return changed;
}

} // namespace

// The list is rebuilt from `index`, and the raised revision tells the result apart from the area
// it was made from.
model::AreaIndex area_index_upsert_label(const model::AreaIndex& index, const map::Label& label) {
    model::AreaIndex changed = model::clone_area_index(index);
    changed.labels = upserted(index.labels, label);
    ++changed.rev;
    return changed;
}

model::AreaIndex area_index_upsert_shape(const model::AreaIndex& index, const map::Shape& shape) {
    model::AreaIndex changed = model::clone_area_index(index);
    changed.shapes = upserted(index.shapes, shape);
    ++changed.rev;
    return changed;
}

// The mapper and the area id are taken by value so that they live across the suspensions.
// Non-finite input is refused before any waiting or backend call.
boost::asio::awaitable<CloudResult<map::Label>>
mapper_create_label(std::shared_ptr<Mapper> mapper, map::AreaId area,
                    tarvex_cloud::map::NewLabel label) {
    if (auto error = non_finite_error(label)) co_return std::unexpected(std::move(*error));
    auto settling = mapper_settle_area(mapper, area);
    // Settling the area has to finish before the create request is started.
    co_await std::move(settling);
    auto creating = mapper->backend()->create_label(area, std::move(label));
    auto created = co_await std::move(creating);
    if (!created) co_return created;
    // Publishes the label as the backend returned it, not the one passed in. If the area is no
    // longer loaded by now, nothing is published and the caller still receives the label.
    publish_area_edit(*mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return area_index_upsert_label(index, *created);
                      });
    co_return created;
}

void mapper_set_label(Mapper& mapper, const map::AreaId& area,
                      const tarvex_cloud::map::LabelId& label,
                      tarvex_cloud::map::LabelUpdate patch) {
    // Runs ahead of both uses, so the local merge and the sync op work from the same patch.
    drop_non_finite(area, patch);
    publish_area_edit(mapper, area, [&](const model::AreaIndex& index) {
        return with_updated(index, index.labels, label, patch,
                            tarvex_maps::storage::merge_label_update, area_index_upsert_label);
    });
    // Sent whether or not the label was found locally. The patch is moved here, so this must stay
    // after the publishing, which reads it by reference.
    mapper.send_sync_op(sync_op::UpdateLabel{std::move(patch), area, label});
}

void mapper_delete_label(Mapper& mapper, const map::AreaId& area,
                         const tarvex_cloud::map::LabelId& label) {
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return without_item(index, &model::AreaIndex::labels, label);
                      });
    mapper.send_sync_op(sync_op::DeleteLabel{area, label});
}

// Follows the same steps as mapper_create_label: check, settle, create, then publish the backend's
// shape. A failed create returns its error and leaves the snapshot untouched.
boost::asio::awaitable<CloudResult<map::Shape>>
mapper_create_shape(std::shared_ptr<Mapper> mapper, map::AreaId area,
                    tarvex_cloud::map::NewShape shape) {
    if (auto error = non_finite_error(shape)) co_return std::unexpected(std::move(*error));
    auto settling = mapper_settle_area(mapper, area);
    co_await std::move(settling);
    auto creating = mapper->backend()->create_shape(area, std::move(shape));
    auto created = co_await std::move(creating);
    if (!created) co_return created;
    publish_area_edit(*mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return area_index_upsert_shape(index, *created);
                      });
    co_return created;
}

void mapper_set_shape(Mapper& mapper, const map::AreaId& area,
                      const tarvex_cloud::map::ShapeId& shape,
                      tarvex_cloud::map::ShapeUpdate patch) {
    drop_non_finite(area, patch);
    publish_area_edit(mapper, area, [&](const model::AreaIndex& index) {
        return with_updated(index, index.shapes, shape, patch,
                            tarvex_maps::storage::merge_shape_update, area_index_upsert_shape);
    });
    // As with labels, the move has to come after the merge that reads the patch.
    mapper.send_sync_op(sync_op::UpdateShape{std::move(patch), area, shape});
}

void mapper_delete_shape(Mapper& mapper, const map::AreaId& area,
                         const tarvex_cloud::map::ShapeId& shape) {
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          return without_item(index, &model::AreaIndex::shapes, shape);
                      });
    mapper.send_sync_op(sync_op::DeleteShape{area, shape});
}

void mapper_set_area_property(Mapper& mapper, const map::AreaId& area, std::string name,
                              std::string value) {
    // The edit reads `name` and `value` by reference, and they are moved into the sync op only
    // once it is done.
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          model::AreaIndex changed = model::clone_area_index(index);
                          model::set_property(changed.properties, name, value);
                          ++changed.rev;
                          return changed;
                      });
    mapper.send_sync_op(sync_op::SetAreaProperty{std::move(name), std::move(value), area});
}

bool mapper_delete_area_property(Mapper& mapper, const map::AreaId& area, std::string_view name) {
    // Set from inside the edit and read after it. It stays false when the area is not loaded, so
    // in that case no sync op is sent and the answer is false.
    bool had = false;
    publish_area_edit(mapper, area,
                      [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
                          had = model::find_property(index.properties, name) != nullptr;
                          if (!had) return std::nullopt;
                          model::AreaIndex changed = model::clone_area_index(index);
                          std::erase_if(changed.properties,
                                        [&](const auto& entry) { return entry.first == name; });
                          // The removed property may have been the area's last secret, so the flag
                          // is worked out again, after the erase.
                          changed.has_secrets = model::area_has_secrets(changed);
                          ++changed.rev;
                          return changed;
                      });
    if (had) mapper.send_sync_op(sync_op::DeleteAreaProperty{std::string(name), area});
    return had;
}

void mapper_set_secret_marks(Mapper& mapper, const SecretMarks& marks) {
    publish_area_edit(
        mapper, marks.area_id,
        [&](const model::AreaIndex& index) -> std::optional<model::AreaIndex> {
            std::vector<model::SharedRoom> rooms = marked_rooms(index, marks);
            // Noted before `rooms` is moved from below.
            bool changed_any = !rooms.empty();
            model::AreaIndex changed = rooms.empty() ? model::clone_area_index(index)
                                                     : with_rooms_replaced(index, std::move(rooms));
            // Raises the revision just once: from 7, a copy still at 7 becomes 8, while one that
            // replacing the rooms has already moved on is left alone.
            if (changed.rev == index.rev) ++changed.rev;
            // `|=` runs mark_items in any case. A short-circuiting `||` would skip the labels and
            // shapes once a room had changed.
            changed_any |= mark_items(changed.labels, marks.labels, marks.secret);
            changed_any |= mark_items(changed.shapes, marks.shapes, marks.secret);
            for (auto& [name, value] : changed.properties) {
                if (value.is_secret == marks.secret ||
                    std::ranges::find(marks.area_properties, name) == marks.area_properties.end()) {
                    continue;
                }
                value.is_secret = marks.secret;
                changed_any = true;
            }
            // A mark makes the area hold a secret; only an unmarking needs the
            // look over the whole area.
            if (changed_any) {
                changed.has_secrets = marks.secret || model::area_has_secrets(changed);
            }
            return changed;
        });
}

} // namespace tarvex_maps::mapper
