/*
 * Applies room and exit edits to the mapper's snapshot and queues the matching sync operations.
 * The usual write cleans its input, builds new rooms and a new area index inside `publish_change`,
 * and queues its operations once that returns. The change function can run again when another
 * writer wins, so it copies captured input instead of moving it and sets its outcome afresh; the
 * input is moved only into the queue. Stored rooms are shared between snapshots and are copied
 * before an edit. Creating an exit goes the other way, storage first, and deleting rooms queues
 * nothing here.
 */
#include "map/tag.hpp"
#include "mapper/finite_values.hpp"
#include "mapper/mapper.hpp"
#include "mapper/publish.hpp"
#include "mapper/room_batches.hpp"
#include "model/area_index_batch.hpp"
#include "model/route_cell.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <span>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

using tarvex_cloud::map::ExitChanges;
using tarvex_cloud::map::RoomUpdate;

model::SharedRoom share(model::IndexedRoom room) {
    return std::make_shared<const model::IndexedRoom>(std::move(room));
}

model::IndexedRoom patched(const model::IndexedRoom* existing, model::RoomNumber number,
                           const RoomUpdate& patch) {
    return model::indexed_room_apply_patch(
        existing != nullptr ? *existing : model::new_indexed_room(number), patch);
}

// Publishes the change `edit` makes to the loaded room `key`; a missing area or room changes
// nothing.
template <typename Edit> void edit_room(Mapper& mapper, const map::RoomKey& key, Edit edit) {
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, key.area_id);
        if (index == nullptr) return nullptr;
        const model::SharedRoom room = model::area_find_room(*index, key.room_number);
        if (!room) return nullptr;
        // `edit` gets the stored room as const and returns a changed copy; after a lost race it
        // runs again on the newer room, so it must leave its captures intact.
        return commit(current, key.area_id,
                      model::area_index_replace_room(*index, key.room_number, share(edit(*room))));
    });
}

// A batch of rooms this many times smaller than its area is put in (or taken out) room by room; a
// larger one rebuilds the area at once, which costs about as much as that many single puts.
constexpr std::size_t kRebuildShare = 8;

using RoomKeys = boost::unordered_flat_set<map::RoomKey, model::RoomKeyHash>;

// Both halves of the destination must be set: an exit with only an area or only a number matches
// no key and is kept as it is.
bool leads_into(const model::IndexedExit& exit, const RoomKeys& keys) {
    return exit.to_area_id && exit.to_room_number &&
           keys.contains(map::RoomKey{*exit.to_area_id, *exit.to_room_number});
}

// `room` with every exit into one of `keys` cleared of its destination, or none when no exit
// led there.
model::SharedRoom unlinked_room(const model::IndexedRoom& room, const RoomKeys& keys) {
    // Null instead of a copy tells the callers that the stored room can stay shared, and lets them
    // see when a whole area needs no change.
    if (std::ranges::none_of(room.exits, [&keys](const model::IndexedExit& exit) {
            return leads_into(exit, keys);
        })) {
        return nullptr;
    }
    model::IndexedRoom changed = room;
    for (model::IndexedExit& exit : changed.exits) {
        if (!leads_into(exit, keys)) continue;
        exit.to_area_id.reset();
        exit.to_room_number.reset();
        exit.to_direction.reset();
    }
    // The mask is derived from the exits, so it is computed again after they change.
    changed.visible_exits = model::visible_exit_mask(changed.exits);
    return share(std::move(changed));
}

// `index` with every exit into one of `keys` cleared of its destination, or none when no exit
// led there.
std::optional<model::AreaIndex> without_exits_into(const model::AreaIndex& index,
                                                   const RoomKeys& keys) {
    model::RoomsByNumber rooms_by_number;
    std::vector<model::SharedRoom> untouched;
    std::vector<model::SharedRoom> touched;
    for (const model::SharedRoom& room : index.rooms) {
        model::SharedRoom shared = unlinked_room(*room, keys);
        if (!shared) {
            untouched.push_back(room);
            continue;
        }
        // The map is copied at the first changed room only: an area without such exits costs a
        // walk but no copy.
        if (touched.empty()) rooms_by_number = index.rooms_by_number;
        const auto shown = rooms_by_number.find(room->room_number);
        // Two rooms can share a number while the map names one of them. The entry moves to the
        // copy only when it pointed at this very room; otherwise unlinking the other one would
        // change which room the number finds.
        if (shown != rooms_by_number.end() && shown->second == room.get()) {
            rooms_by_number.insert_or_assign(room->room_number, shared.get());
        }
        touched.push_back(std::move(shared));
    }
    if (touched.empty()) return std::nullopt;
    untouched.insert(untouched.end(), touched.begin(), touched.end());
    return model::area_index_rebuild(index, std::move(rooms_by_number), std::move(untouched),
                                     index.highest_room_number);
}

// `index` without the rooms `keys` names in it, or none when it has none of them.
std::optional<model::AreaIndex> without_rooms(const model::AreaIndex& index, const RoomKeys& keys) {
    // For 10 keys the cut lies at 80 rooms: an area of 81 has them taken out in place (80 < 81),
    // an area of 80 is rebuilt. Keys of other areas count towards the size too.
    if (keys.size() * kRebuildShare < index.rooms.size() &&
        model::area_index_removes_in_place(index)) {
        std::vector<model::RoomNumber> numbers;
        for (const map::RoomKey& key : keys) {
            if (key.area_id == index.id && index.rooms_by_number.contains(key.room_number)) {
                numbers.push_back(key.room_number);
            }
        }
        if (numbers.empty()) return std::nullopt;
        // The hash set yields its keys in no fixed order; the list is handed on ascending, and
        // without repeats since a set holds each key once.
        std::ranges::sort(numbers);
        return model::area_index_remove_rooms(index, numbers);
    }
    model::RoomsByNumber rooms_by_number = index.rooms_by_number;
    std::vector<model::SharedRoom> rooms;
    rooms.reserve(index.rooms.size());
    bool removed = false;
    for (const model::SharedRoom& room : index.rooms) {
        if (keys.contains(map::RoomKey{index.id, room->room_number})) {
            rooms_by_number.erase(room->room_number);
            removed = true;
        } else {
            rooms.push_back(room);
        }
    }
    if (!removed) return std::nullopt;
    model::RoomNumber highest = index.highest_room_number;
    // The highest number is looked for again only when it is itself removed. Taking 9 from rooms
    // 3, 7 and 9 gives 7; taking the last room gives 0. `first` takes the first number as it is,
    // so the result doesn't lean on the starting 0.
    if (keys.contains(map::RoomKey{index.id, highest})) {
        highest = 0;
        bool first = true;
        for (const model::SharedRoom& room : rooms) {
            highest = first ? room->room_number : std::max(highest, room->room_number);
            first = false;
        }
    }
    return model::area_index_rebuild(index, std::move(rooms_by_number), std::move(rooms), highest);
}

// The exit-put step: `exit` in place of any exit of its id in the room, or none when the area
// has no such room.
std::optional<model::AreaIndex> put_exit(const model::AreaIndex& index, model::RoomNumber number,
                                         model::IndexedExit exit) {
    const model::SharedRoom room = model::area_find_room(index, number);
    if (!room) return std::nullopt;
    return model::area_index_replace_room(index, number,
                                          share(model::room_with_exit(*room, std::move(exit))));
}

// Turns the empty text of a patch into no text at all, which is how a patch erases a path, command
// or colour.
std::optional<std::string> unless_empty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Lays the set fields of `patch` over a copy of the exit; an unset one leaves the exit's own
// value. Plain fields and texts come before the destination, because clearing the destination
// returns early.
model::IndexedExit merged_exit(model::IndexedExit exit, const ExitChanges& patch) {
    if (patch.from_direction) exit.from_direction = *patch.from_direction;
    if (patch.is_hidden) exit.is_hidden = *patch.is_hidden;
    if (patch.is_closed) exit.is_closed = *patch.is_closed;
    if (patch.is_locked) exit.is_locked = *patch.is_locked;
    if (patch.is_secret) exit.is_secret = *patch.is_secret;
    if (patch.weight) exit.weight = *patch.weight;
    // Any change of destination, clearing included; a `clear_to` holding false counts as unset.
    const bool retarget =
        patch.clear_to.value_or(false) || patch.to_area_id || patch.to_room_number;
    // This test has to cover each text written below, or a patch of only that text would be lost.
    // A new weight alone doesn't touch the texts, and a new target matters here only when there is
    // a token to drop.
    if (patch.path || patch.command || patch.color || patch.style ||
        (retarget && exit.to_area_token())) {
        exit.edit_texts([&](model::ExitTexts& texts) {
            if (patch.style) texts.style = *patch.style;
            if (patch.path) texts.path = unless_empty(*patch.path);
            if (patch.command) texts.command = unless_empty(*patch.command);
            if (patch.color) {
                texts.color = unless_empty(*patch.color);
                // A colour that does not parse keeps the colour the exit is drawn in; none is
                // the default colour.
                if (auto parsed = map::parse_color(*patch.color)) texts.draw_color = *parsed;
                // Placed after the parse so that the default wins for an empty colour, whatever
                // the parser made of it.
                if (patch.color->empty()) texts.draw_color = model::kDefaultExitColor;
            }
            if (retarget) texts.to_area_token.reset();
        });
    }
    // Clearing wins over a new target in the same patch: `clear_to` together with room number 5
    // leaves the exit without a destination, and the patch's direction is ignored too.
    if (patch.clear_to.value_or(false)) {
        exit.to_area_id.reset();
        exit.to_room_number.reset();
        exit.to_direction.reset();
        exit.to_unknown = false;
        return exit;
    }
    // Each half can be patched alone: room number 12 on an exit to room 7 keeps the area and leads
    // to room 12 there. Either half marks the destination as known.
    if (patch.to_area_id || patch.to_room_number) {
        if (patch.to_area_id) exit.to_area_id = *patch.to_area_id;
        if (patch.to_room_number) exit.to_room_number = *patch.to_room_number;
        exit.to_unknown = false;
    }
    if (patch.to_direction) exit.to_direction = *patch.to_direction;
    return exit;
}

// The rooms of `index` with each patch written in, a room made first where the number has
// none; a number patched twice gives one room.
std::vector<model::SharedRoom>
rooms_written(const model::AreaIndex& index,
              const std::vector<std::pair<model::RoomNumber, RoomUpdate>>& rooms) {
    // Maps a number to its position in `made`. Patches for 5, 7 and 5 again give two rooms, with 5
    // at position 0, and the third patch is laid over the result of the first, not over the stored
    // room.
    boost::unordered_flat_map<model::RoomNumber, std::size_t> place;
    std::vector<model::SharedRoom> made;
    for (const auto& [number, patch] : rooms) {
        const auto found = place.find(number);
        const model::IndexedRoom* base = found != place.end()
                                             ? made[found->second].get()
                                             : model::area_find_room(index, number).get();
        // The patched copy is finished before the slot below is overwritten, since `base` may
        // point to the room that slot owns.
        model::SharedRoom room = share(patched(base, number, patch));
        if (found != place.end()) {
            made[found->second] = std::move(room);
        } else {
            place.emplace(number, made.size());
            made.push_back(std::move(room));
        }
    }
    return made;
}

// `index` with each patch written into its room, a room made first where the number has none;
// one step for all of them.
model::AreaIndex
with_rooms_written(const model::AreaIndex& index,
                   const std::vector<std::pair<model::RoomNumber, RoomUpdate>>& rooms) {
    return with_rooms_replaced(index, rooms_written(index, rooms));
}

// Runs once, before both the snapshot change and the queueing, so that they use the same tag text.
// A tag that normalises to nothing stays in the list, which keeps positions in step with
// `removed`, and is skipped by both.
void normalize_detail_tags(std::vector<RoomDetailEdit>& edits) {
    for (RoomDetailEdit& edit : edits) {
        if (auto* add = std::get_if<room_detail::AddTag>(&edit))
            add->tag = map::normalize_tag(add->tag);
        if (auto* remove = std::get_if<room_detail::RemoveTag>(&edit)) {
            remove->tag = map::normalize_tag(remove->tag);
        }
    }
}

// The rooms `edits` change, in the order they were first touched, each read first from
// `made` (rooms the same write makes, by number) and then from `index`; a missing room
// changes nothing. `removed` tells which property deletions found their property.
std::vector<model::SharedRoom> rooms_with_details(const model::AreaIndex& index,
                                                  std::span<const model::SharedRoom> made,
                                                  const std::vector<RoomDetailEdit>& edits,
                                                  std::vector<bool>& removed) {
    using tarvex_platform::variant::Overloaded;
    // Reset on each call, as the caller may run the whole change again on a newer snapshot.
    removed.assign(edits.size(), false);
    boost::unordered_flat_map<model::RoomNumber, const model::IndexedRoom*> made_by_number;
    for (const model::SharedRoom& room : made) {
        made_by_number.insert_or_assign(room->room_number, room.get());
    }
    // Working copies by number, so a later edit of a room builds on the earlier ones. `order` gets
    // a number only when its copy is made, so it holds each number once and the copies can be
    // moved out at the end.
    boost::unordered_flat_map<model::RoomNumber, model::IndexedRoom> working;
    std::vector<model::RoomNumber> order;
    // Gives the working copy of a room, making it on first use, or null when neither source has
    // the room. The pointer is good only until the next call, as adding an entry can make the flat
    // map move its contents; each edit below calls this at most once and then drops the pointer.
    const auto room_of = [&](model::RoomNumber number) -> model::IndexedRoom* {
        const auto found = working.find(number);
        if (found != working.end()) return &found->second;
        const model::IndexedRoom* stored = nullptr;
        if (const auto in_made = made_by_number.find(number); in_made != made_by_number.end()) {
            stored = in_made->second;
        } else {
            stored = model::area_find_room(index, number).get();
        }
        if (stored == nullptr) return nullptr;
        order.push_back(number);
        return &working.emplace(number, *stored).first->second;
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        std::visit(Overloaded{
                       [&](const room_detail::SetProperty& set) {
                           if (auto* room = room_of(set.room)) {
                               room->edit_extras([&](model::RoomExtras& extras) {
                                   model::set_property(extras.properties, set.name, set.value);
                               });
                           }
                       },
                       [&](const room_detail::DeleteProperty& remove) {
                           auto* room = room_of(remove.room);
                           if (room == nullptr ||
                               model::find_property(room->properties(), remove.name) == nullptr) {
                               return;
                           }
                           // The working copy was searched, so earlier edits count: setting a
                           // property, deleting it and deleting it again gives false, true, false.
                           removed[i] = true;
                           room->edit_extras([&](model::RoomExtras& extras) {
                               std::erase_if(extras.properties, [&](const auto& entry) {
                                   return entry.first == remove.name;
                               });
                           });
                       },
                       [&](const room_detail::AddTag& add) {
                           // The empty tag is tested first so that it makes no working copy, which
                           // would list the room as changed.
                           auto* room = add.tag.empty() ? nullptr : room_of(add.room);
                           if (room != nullptr) {
                               room->edit_extras(
                                   [&](model::RoomExtras& extras) { extras.tags.insert(add.tag); });
                           }
                       },
                       [&](const room_detail::RemoveTag& remove) {
                           auto* room = remove.tag.empty() ? nullptr : room_of(remove.room);
                           if (room != nullptr) {
                               room->edit_extras([&](model::RoomExtras& extras) {
                                   extras.tags.erase(remove.tag);
                               });
                           }
                       },
                   },
                   edits[i]);
    }
    std::vector<model::SharedRoom> rooms;
    rooms.reserve(order.size());
    for (model::RoomNumber number : order) {
        rooms.push_back(share(std::move(working.at(number))));
    }
    return rooms;
}

// Queues each edit, a property deletion only when `removed` says it found its property.
void queue_details(Mapper& mapper, const map::AreaId& area, std::vector<RoomDetailEdit> edits,
                   const std::vector<bool>& removed) {
    using tarvex_platform::variant::Overloaded;
    // Operations go out in the order of the edits, because a set and a delete of one property end
    // differently when swapped. `removed` is read by position, so it must come from this same
    // list.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        std::visit(
            Overloaded{
                [&](room_detail::SetProperty& set) {
                    mapper.send_sync_op(sync_op::SetRoomProperty{
                        std::move(set.name), std::move(set.value), {area, set.room}});
                },
                [&](room_detail::DeleteProperty& remove) {
                    if (!removed[i]) return;
                    mapper.send_sync_op(
                        sync_op::DeleteRoomProperty{std::move(remove.name), {area, remove.room}});
                },
                [&](room_detail::AddTag& add) {
                    if (add.tag.empty()) return;
                    mapper.send_sync_op(sync_op::AddRoomTag{std::move(add.tag), {area, add.room}});
                },
                [&](room_detail::RemoveTag& remove) {
                    if (remove.tag.empty()) return;
                    mapper.send_sync_op(
                        sync_op::RemoveRoomTag{std::move(remove.tag), {area, remove.room}});
                },
            },
            edits[i]);
    }
}

// The rooms of each area with an exit into one of `keys`, the rooms of `keys` left out, as
// the snapshot's index of incoming exits names them; none when the snapshot keeps no index.
std::optional<std::map<map::AreaId, std::vector<model::RoomNumber>>>
rooms_leading_into(const model::MapperSnapshot& snapshot, const RoomKeys& keys) {
    // None and an empty map mean different things to `mapper_delete_rooms`: none makes it walk
    // each loaded area, an empty map says that no remaining room leads in.
    if (!snapshot.routes) return std::nullopt;
    std::map<map::AreaId, std::vector<model::RoomNumber>> sources;
    for (const map::RoomKey& to : keys) {
        for (const model::IncomingSource& source : model::snapshot_incoming(snapshot, to)) {
            // Rooms about to be deleted need no unlinking. A room with exits into two of the keys
            // can be listed twice; `without_exits_from` drops the repeat.
            if (!keys.contains(source.room)) {
                sources[source.room.area_id].push_back(source.room.room_number);
            }
        }
    }
    return sources;
}

// `without_exits_into` for an area whose rooms with such exits are known: `numbers` (in any
// order, repeats allowed) name them. Only those rooms are read, unless the area holds two
// rooms of one number.
std::optional<model::AreaIndex> without_exits_from(const model::AreaIndex& index,
                                                   std::vector<model::RoomNumber> numbers,
                                                   const RoomKeys& keys) {
    // The sizes differ when two rooms share a number. `room_places` gives one place for a number,
    // so the other room could be missed; the full walk reads both.
    if (index.rooms.size() != index.rooms_by_number.size()) {
        return without_exits_into(index, keys);
    }
    // In the order the rooms stand, as a walk over them changes them.
    std::vector<std::pair<std::uint32_t, model::SharedRoom>> placed;
    for (const model::RoomNumber number : numbers) {
        const std::uint32_t* place = index.room_places.get(number);
        if (place == nullptr) continue;
        placed.emplace_back(*place, model::area_find_room(index, number));
    }
    // Numbers 9, 4, 9 standing at places 2, 5, 2 sort to 2, 2, 5 and lose the repeat, so room 9 is
    // copied once. `unique` compares neighbours only, hence the sort before it.
    std::ranges::sort(placed, {}, &std::pair<std::uint32_t, model::SharedRoom>::first);
    const auto repeats =
        std::ranges::unique(placed, {}, &std::pair<std::uint32_t, model::SharedRoom>::first);
    placed.erase(repeats.begin(), repeats.end());
    std::vector<model::SharedRoom> touched;
    for (const auto& [place, room] : placed) {
        if (model::SharedRoom changed = room ? unlinked_room(*room, keys) : nullptr) {
            touched.push_back(std::move(changed));
        }
    }
    if (touched.empty()) return std::nullopt;
    return with_rooms_replaced(index, std::move(touched));
}

// Repeats are queued as they come: where `rooms_written` merges two patches of one number into one
// room, the queue gets both, in the same order.
void queue_upserts(Mapper& mapper, const map::AreaId& area,
                   std::vector<std::pair<model::RoomNumber, RoomUpdate>> rooms) {
    for (auto& [number, patch] : rooms) {
        mapper.send_sync_op(sync_op::UpsertRoom{std::move(patch), map::RoomKey{area, number}});
    }
}

} // namespace

model::AreaIndex with_rooms_replaced(const model::AreaIndex& index,
                                     std::vector<model::SharedRoom> rooms) {
    // An empty batch gives a copy of the index; the callers here that want no publish at all test
    // for it beforehand.
    if (rooms.empty()) return model::clone_area_index(index);
    // In an area of 40 rooms a batch of 4 is replaced room by room (32 < 40), while a batch of 5
    // rebuilds the lists, as 40 is not below 40.
    if (rooms.size() * kRebuildShare < index.rooms.size()) {
        return model::area_index_replace_rooms(index, rooms);
    }
    model::RoomsByNumber rooms_by_number = index.rooms_by_number;
    model::RoomNumber highest = index.highest_room_number;
    boost::unordered_flat_set<model::RoomNumber> touched;
    for (const model::SharedRoom& room : rooms) {
        // The map holds plain pointers, so a room it names must also end up in `list`, whose
        // shared pointers keep it alive. For a number given twice the last room wins here, and the
        // earlier one is dropped below.
        rooms_by_number.insert_or_assign(room->room_number, room.get());
        highest = std::max(highest, room->room_number);
        touched.insert(room->room_number);
    }
    std::vector<model::SharedRoom> list;
    list.reserve(index.rooms.size() + rooms.size());
    for (const model::SharedRoom& room : index.rooms) {
        if (!touched.contains(room->room_number)) list.push_back(room);
    }
    // The last room of each number is the one the map names.
    for (model::SharedRoom& room : rooms) {
        if (rooms_by_number.at(room->room_number) == room.get()) list.push_back(std::move(room));
    }
    return model::area_index_rebuild(index, std::move(rooms_by_number), std::move(list), highest);
}

// Lays the patch over the room, or makes the room when the area lacks it. The cap is checked
// before anything changes, so a dropped write neither publishes nor queues. When the area isn't
// loaded, only the snapshot step is skipped: the operation is still queued.
RoomWrite mapper_upsert_room(Mapper& mapper, const map::RoomKey& room, RoomUpdate patch) {
    drop_non_finite(room.area_id, patch);
    const model::RoomNumber number = room.room_number;
    if (ephemeral_room_cap_exceeded(mapper, room.area_id, std::span(&number, 1))) {
        return RoomWrite::DroppedByCap;
    }
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, room.area_id);
        if (index == nullptr) return nullptr;
        model::SharedRoom changed =
            share(patched(model::area_find_room(*index, number).get(), number, patch));
        return commit(current, room.area_id,
                      model::area_index_replace_room(*index, number, std::move(changed)));
    });
    mapper.send_sync_op(sync_op::UpsertRoom{std::move(patch), room});
    return RoomWrite::Written;
}

// The cap is judged for the whole batch, so the batch is written in full or dropped in full. An
// empty batch that passes it publishes and queues nothing, yet reports Written.
RoomWrite mapper_update_rooms(Mapper& mapper, const map::AreaId& area,
                              std::vector<std::pair<model::RoomNumber, RoomUpdate>> rooms) {
    std::vector<model::RoomNumber> numbers;
    numbers.reserve(rooms.size());
    for (auto& [number, patch] : rooms) {
        drop_non_finite(area, patch);
        numbers.push_back(number);
    }
    if (ephemeral_room_cap_exceeded(mapper, area, numbers)) return RoomWrite::DroppedByCap;
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, area);
        if (index == nullptr || rooms.empty()) return nullptr;
        return commit(current, area, with_rooms_written(*index, rooms));
    });
    queue_upserts(mapper, area, std::move(rooms));
    return RoomWrite::Written;
}

CreatedRooms mapper_create_rooms(Mapper& mapper, const map::AreaId& area,
                                 std::vector<std::pair<model::RoomNumber, RoomUpdate>> rooms) {
    return mapper_create_rooms_with_details(mapper, area, std::move(rooms), {});
}

// The number check and the creation read the same snapshot, and a lost race runs both again, so a
// number another writer takes in between is noticed. Only the outcome Created reaches the queue,
// rooms first, because the details' operations can name those rooms.
CreatedRooms
mapper_create_rooms_with_details(Mapper& mapper, const map::AreaId& area,
                                 std::vector<std::pair<model::RoomNumber, RoomUpdate>> rooms,
                                 std::vector<RoomDetailEdit> details) {
    std::vector<model::RoomNumber> numbers;
    numbers.reserve(rooms.size());
    for (auto& [number, patch] : rooms) {
        drop_non_finite(area, patch);
        numbers.push_back(number);
    }
    if (ephemeral_room_cap_exceeded(mapper, area, numbers)) {
        return {.outcome = RoomsCreation::DroppedByCap};
    }
    normalize_detail_tags(details);
    std::vector<bool> removed(details.size(), false);
    CreatedRooms created;
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, area);
        if (index == nullptr) {
            created = {.outcome = RoomsCreation::AreaMissing};
            return nullptr;
        }
        // Looks at the stored area only: a number that stands twice in the batch is not taken, and
        // its patches merge into one room. The first clash in batch order is the one reported.
        for (model::RoomNumber number : numbers) {
            if (index->rooms_by_number.contains(number)) {
                created = {.outcome = RoomsCreation::NumberTaken, .taken = number};
                return nullptr;
            }
        }
        // Each run assigns the whole result, so an answer from a run that lost the race doesn't
        // survive.
        created = {.outcome = RoomsCreation::Created};
        std::vector<model::SharedRoom> made = rooms_written(*index, rooms);
        std::vector<model::SharedRoom> detailed =
            rooms_with_details(*index, made, details, removed);
        // With no rooms, and no detail that finds one, nothing is published, yet the outcome stays
        // Created.
        if (made.empty() && detailed.empty()) return nullptr;
        // As the rooms' write and then the details' would leave them: a room the details
        // changed stands after those they did not.
        boost::unordered_flat_set<model::RoomNumber> changed_again;
        for (const model::SharedRoom& room : detailed) {
            changed_again.insert(room->room_number);
        }
        // Making 1, 2 and 3 with a tag on 2 leaves 1 and 3 here, and the tagged 2 is added after
        // them: 1, 3, 2. Rooms the area already had join the batch there too when a detail names
        // them.
        std::erase_if(made, [&changed_again](const model::SharedRoom& room) {
            return changed_again.contains(room->room_number);
        });
        made.insert(made.end(), detailed.begin(), detailed.end());
        return commit(current, area, with_rooms_replaced(*index, std::move(made)));
    });
    if (created.outcome == RoomsCreation::Created) {
        queue_upserts(mapper, area, std::move(rooms));
        queue_details(mapper, area, std::move(details), removed);
    }
    return created;
}

// The number is picked inside the change, one above the area's highest, so a lost race picks it
// again: with a highest of 41 it tries 42, and if another writer adds 42 first, the next run takes
// 43. Picked outside, two writers could land on one room.
CloudResult<CreatedRoom> mapper_create_room(Mapper& mapper, const map::AreaId& area,
                                            RoomUpdate patch) {
    drop_non_finite(area, patch);
    CreatedRoom created;
    bool exhausted = false;
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, area);
        const model::RoomNumber highest = index == nullptr ? 0 : index->highest_room_number;
        // Tested before the addition, which has no room above the largest number.
        exhausted = highest == std::numeric_limits<model::RoomNumber>::max();
        if (exhausted) return nullptr;
        created.room_number = highest + 1;
        // The cap check needs the number just picked, so it is repeated with each run.
        const bool capped =
            ephemeral_room_cap_exceeded(mapper, area, std::span(&created.room_number, 1));
        created.write = capped ? RoomWrite::DroppedByCap : RoomWrite::Written;
        if (capped || index == nullptr) return nullptr;
        model::SharedRoom room = share(patched(nullptr, created.room_number, patch));
        return commit(current, area,
                      model::area_index_replace_room(*index, created.room_number, std::move(room)));
    });
    if (exhausted) {
        return std::unexpected(CloudError{CloudError::InvalidInput{
            "the area has a room with the largest room number; no number is left for a new one"}});
    }
    if (created.write == RoomWrite::Written) {
        mapper.send_sync_op(
            sync_op::UpsertRoom{std::move(patch), map::RoomKey{area, created.room_number}});
    }
    return created;
}

void mapper_delete_room(Mapper& mapper, const map::RoomKey& room) {
    mapper_delete_rooms(mapper, room.area_id, std::span(&room.room_number, 1));
}

// Takes the rooms out and clears the exits leading to them, in this area and others, in one
// publish, so readers don't see a state between the two steps. Only the snapshot changes here; no
// sync operation is queued.
void mapper_delete_rooms(Mapper& mapper, const map::AreaId& area,
                         std::span<const model::RoomNumber> numbers) {
    RoomKeys keys;
    for (model::RoomNumber number : numbers) {
        keys.insert(map::RoomKey{area, number});
    }
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        std::vector<std::pair<map::AreaId, model::AreaIndex>> changed;
        // Works out one area's new index. Null `sources` means the rooms with exits into the keys
        // aren't known, so each room is read; an empty list means there are none. Rooms are taken
        // out first, so the unlinking works on what is left and its result already holds the
        // removal.
        const auto unlink = [&](const map::AreaId& id, const model::AreaIndex& index,
                                const std::vector<model::RoomNumber>* sources) {
            std::optional<model::AreaIndex> emptied;
            if (id == area) emptied = without_rooms(index, keys);
            const model::AreaIndex& left = emptied ? *emptied : index;
            std::optional<model::AreaIndex> unlinked;
            if (sources == nullptr) {
                unlinked = without_exits_into(left, keys);
            } else if (!sources->empty()) {
                unlinked = without_exits_from(left, *sources, keys);
            }
            if (unlinked) {
                changed.emplace_back(id, std::move(*unlinked));
            } else if (emptied) {
                changed.emplace_back(id, std::move(*emptied));
            }
        };
        // The index of incoming exits names the rooms to unlink; without it, every area's
        // rooms are looked at.
        const auto sources = rooms_leading_into(current, keys);
        if (sources) {
            static const std::vector<model::RoomNumber> kNone;
            const auto in_area = sources->find(area);
            // The area is handled even without an entry in `sources`, as its rooms have to go
            // whether or not anything leads to them. The empty list stands in then, since null
            // would ask for a full walk.
            if (const model::AreaIndex* index = find_area(current, area)) {
                unlink(area, *index, in_area == sources->end() ? &kNone : &in_area->second);
            }
            for (const auto& [id, numbers] : *sources) {
                const model::AreaIndex* index = find_area(current, id);
                if (id != area && index != nullptr) unlink(id, *index, &numbers);
            }
        } else {
            for (const auto& [id, index] : current.areas) {
                unlink(id, *index, nullptr);
            }
        }
        if (changed.empty()) return nullptr;
        // Each commit builds on the one before, so the changes of several areas add up; starting
        // each from `current` would keep only the last.
        auto next = std::make_shared<model::MapperSnapshot>(current);
        for (auto& [id, index] : changed) {
            *next = model::mapper_commit(
                *next, id, std::make_shared<const model::AreaIndex>(std::move(index)));
        }
        return next;
    });
}

// A tag that is empty once normalised reaches neither the snapshot nor the queue. Any other is
// queued even if the area or room isn't loaded, since `edit_room` doesn't report whether it found
// them.
void mapper_add_room_tag(Mapper& mapper, const map::RoomKey& room, std::string_view tag) {
    std::string normalized = map::normalize_tag(tag);
    if (normalized.empty()) return;
    edit_room(mapper, room, [&normalized](const model::IndexedRoom& stored) {
        model::IndexedRoom changed = stored;
        // Copies the tag into the set, so the string is intact for another run and for the queue.
        changed.edit_extras(
            [&normalized](model::RoomExtras& extras) { extras.tags.insert(normalized); });
        return changed;
    });
    mapper.send_sync_op(sync_op::AddRoomTag{std::move(normalized), room});
}

void mapper_remove_room_tag(Mapper& mapper, const map::RoomKey& room, std::string_view tag) {
    std::string normalized = map::normalize_tag(tag);
    if (normalized.empty()) return;
    // Removing a tag the room lacks leaves its tags as they were, and the operation is still
    // queued.
    edit_room(mapper, room, [&normalized](const model::IndexedRoom& stored) {
        model::IndexedRoom changed = stored;
        changed.edit_extras(
            [&normalized](model::RoomExtras& extras) { extras.tags.erase(normalized); });
        return changed;
    });
    mapper.send_sync_op(sync_op::RemoveRoomTag{std::move(normalized), room});
}

void mapper_set_room_property(Mapper& mapper, const map::RoomKey& room, std::string name,
                              std::string value) {
    edit_room(mapper, room, [&](const model::IndexedRoom& stored) {
        model::IndexedRoom changed = stored;
        changed.edit_extras([&](model::RoomExtras& extras) {
            model::set_property(extras.properties, name, value);
        });
        return changed;
    });
    // Moves both strings, so it has to stay after the publish, whose change function reads them on
    // each run.
    mapper.send_sync_op(sync_op::SetRoomProperty{std::move(name), std::move(value), room});
}

// Unlike a set, a deletion is queued only when the snapshot showed the property. In an area that
// isn't loaded nothing is queued and the answer is false.
bool mapper_delete_room_property(Mapper& mapper, const map::RoomKey& room, std::string_view name) {
    bool had = false;
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        // Cleared on each run: an earlier run may have found the property and then lost the race
        // to a writer that removed it.
        had = false;
        const model::AreaIndex* index = find_area(current, room.area_id);
        if (index == nullptr) return nullptr;
        const model::SharedRoom stored = model::area_find_room(*index, room.room_number);
        if (!stored || model::find_property(stored->properties(), name) == nullptr) return nullptr;
        had = true;
        model::IndexedRoom changed = *stored;
        changed.edit_extras([&](model::RoomExtras& extras) {
            std::erase_if(extras.properties,
                          [&](const auto& entry) { return entry.first == name; });
        });
        return commit(
            current, room.area_id,
            model::area_index_replace_room(*index, room.room_number, share(std::move(changed))));
    });
    if (had) mapper.send_sync_op(sync_op::DeleteRoomProperty{std::string(name), room});
    return had;
}

// The edits share one publish. When the area isn't loaded, `removed` stays false throughout, so
// property deletions are held back while sets and non-empty tag edits are still queued.
void mapper_edit_room_details(Mapper& mapper, const map::AreaId& area,
                              std::vector<RoomDetailEdit> edits) {
    normalize_detail_tags(edits);
    // Which property deletions found their property, for the queue.
    std::vector<bool> removed(edits.size(), false);
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        removed.assign(edits.size(), false);
        const model::AreaIndex* index = find_area(current, area);
        if (index == nullptr) return nullptr;
        std::vector<model::SharedRoom> rooms = rooms_with_details(*index, {}, edits, removed);
        if (rooms.empty()) return nullptr;
        return commit(current, area, with_rooms_replaced(*index, std::move(rooms)));
    });
    queue_details(mapper, area, std::move(edits), removed);
}

// Waits until the area has no queued operations, the mapper is closed or the timeout passes, and
// doesn't tell which; a caller that must know has to look at the count itself. A timeout of 0
// returns without waiting.
boost::asio::awaitable<void> mapper_settle_area(std::shared_ptr<Mapper> mapper, map::AreaId area,
                                                std::chrono::milliseconds timeout) {
    // The actor wakes the wait when it applies the area's last queued operation. The count is
    // still looked at now and then, for a mapper that begins closing with operations queued.
    constexpr std::chrono::milliseconds kLookAgain{10};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto executor = co_await boost::asio::this_coro::executor;
    // The wake comes from the actor's thread, so the timer is touched on its own strand only.
    auto timer = std::make_shared<boost::asio::steady_timer>(boost::asio::make_strand(executor));
    while (mapper->pending_area_ops().count(area) > 0 && !mapper->closed()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // With 25 ms left, the timer is set to at most 10, 10 and then 5 ms, so no round is
        // planned past the deadline.
        const auto wait = std::min<std::chrono::steady_clock::duration>(kLookAgain, deadline - now);
        const auto start_wait = [&mapper, &area, &timer, wait, executor](auto handler) {
            // The coroutine resumes on its own executor, not on the strand that guards the timer.
            const auto resume_on = boost::asio::get_associated_executor(handler, executor);
            boost::asio::dispatch(timer->get_executor(), [mapper, area, timer, wait, resume_on,
                                                          handler = std::move(handler)]() mutable {
                timer->expires_after(wait);
                // The wait begins before the wake is registered, because a cancel ends only waits
                // already begun.
                timer->async_wait(boost::asio::bind_executor(
                    resume_on, [handler = std::move(handler)](boost::system::error_code) mutable {
                        // The error code is ignored: expiry and cancel both mean that the loop
                        // should look at the count again.
                        std::move(handler)();
                    }));
                // A wake left from an earlier round may end this one early: the loop looks again.
                const bool waiting = mapper->pending_area_ops().call_when_settled(area, [timer] {
                    // Posted to the strand this function runs on, so the cancel can't overtake it.
                    // The wake shares ownership of the timer, as it can stay registered after the
                    // coroutine has ended.
                    boost::asio::post(timer->get_executor(), [timer] { timer->cancel(); });
                });
                // The count fell to 0 after the loop looked at it, so no wake will come;
                // cancelling spares the rest of the round.
                if (!waiting) timer->cancel();
            });
        };
        co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
            start_wait, boost::asio::use_awaitable);
    }
}

// Storage makes the exit first, because the snapshot takes the exit as storage returns it. The
// area's queued operations are waited for beforehand, so that a room written a moment ago can be
// there when its exit is created; after a timeout the creation goes ahead all the same.
boost::asio::awaitable<CloudResult<map::Exit>> mapper_create_exit(std::shared_ptr<Mapper> mapper,
                                                                  map::RoomKey room,
                                                                  tarvex_cloud::map::NewExit exit) {
    if (auto error = non_finite_error(exit)) co_return std::unexpected(std::move(*error));
    auto settling = mapper_settle_area(mapper, room.area_id);
    co_await std::move(settling);
    auto creating = mapper->backend()->create_exit(room, std::move(exit));
    auto created = co_await std::move(creating);
    if (!created) co_return created;
    publish_change(*mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        const model::AreaIndex* index = find_area(current, room.area_id);
        if (index == nullptr) return nullptr;
        // `put_exit` replaces an exit of the same id, so one that is already in the snapshot isn't
        // doubled. If the room is gone by now the snapshot stays as it is, and the caller still
        // gets the created exit.
        auto put = put_exit(*index, room.room_number, model::normalize_exit(*created));
        if (!put) return nullptr;
        return commit(current, room.area_id, std::move(*put));
    });
    co_return created;
}

// An exit a loaded area lacks goes to storage no more: storage would only refuse it, and the
// refusal showed as a failed sync (a created exit's follow-up after undo took its room away).
// An area not loaded may hold it.
void mapper_set_exit(Mapper& mapper, const map::RoomKey& room,
                     const tarvex_cloud::map::ExitId& exit, ExitChanges patch) {
    drop_non_finite(room.area_id, patch);
    bool missing = false;
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        missing = false;
        const model::AreaIndex* index = find_area(current, room.area_id);
        if (index == nullptr) return nullptr;
        // Taken as missing from here until the exit is found, so the two returns below keep the
        // operation out of the queue. The return above, for an area not loaded, leaves it false
        // and the operation is queued.
        missing = true;
        const model::SharedRoom stored = model::area_find_room(*index, room.room_number);
        if (!stored) return nullptr;
        const auto found = std::ranges::find(stored->exits, exit, &model::IndexedExit::id);
        if (found == stored->exits.end()) return nullptr;
        missing = false;
        // Merges into the exit as this run found it, so another writer's changes to fields outside
        // the patch are kept.
        auto put = put_exit(*index, room.room_number, merged_exit(*found, patch));
        if (!put) return nullptr;
        return commit(current, room.area_id, std::move(*put));
    });
    if (!missing) mapper.send_sync_op(sync_op::UpdateExit{std::move(patch), room.area_id, exit});
}

// Follows the rule of `mapper_set_exit`: the operation is queued when the exit was found or the
// area isn't loaded, and held back when a loaded area lacks the room or the exit.
void mapper_delete_exit(Mapper& mapper, const map::RoomKey& room,
                        const tarvex_cloud::map::ExitId& exit) {
    bool missing = false;
    publish_change(mapper, [&](const model::MapperSnapshot& current) -> model::SharedSnapshot {
        missing = false;
        const model::AreaIndex* index = find_area(current, room.area_id);
        if (index == nullptr) return nullptr;
        const model::SharedRoom stored = model::area_find_room(*index, room.room_number);
        missing = !stored || std::ranges::find(stored->exits, exit, &model::IndexedExit::id) ==
                                 stored->exits.end();
        if (missing) return nullptr;
        model::IndexedRoom changed = *stored;
        std::erase_if(changed.exits,
                      [&exit](const model::IndexedExit& kept) { return kept.id == exit; });
        // The removed exit may have counted in the mask, so the mask is computed from those left.
        changed.visible_exits = model::visible_exit_mask(changed.exits);
        return commit(
            current, room.area_id,
            model::area_index_replace_room(*index, room.room_number, share(std::move(changed))));
    });
    if (!missing) mapper.send_sync_op(sync_op::DeleteExit{room.area_id, exit});
}

} // namespace tarvex_maps::mapper
