#include "model/mapper_snapshot.hpp"

#include "model/route_cell.hpp"
#include "threads/blocking_pool.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;

namespace {

// Where an area's rooms stand in the searches.
enum class Standing { Searchable, Foreign, Hidden };

Standing standing_of(const MapperSnapshot& snapshot, const map::AreaId& id,
                     const AreaIndex& index) {
    if (area_scoped_out(*snapshot.scoped_out_atlases, *snapshot.scoped_out_areas, id, index)) {
        return Standing::Foreign;
    }
    return snapshot.disabled_areas->contains(id) ? Standing::Hidden : Standing::Searchable;
}

// Own areas' rooms stand before the others', each part in the order the rooms came.
void list_add(RoomList& list, const AreaRoom& entry, bool own, const AreaSet& own_areas) {
    if (!own) {
        list.push_back(entry);
        return;
    }
    // From the back: most lists hold own rooms only, and then this is the end.
    auto after_own = list.end();
    while (after_own != list.begin() && !own_areas.contains((after_own - 1)->area_id)) {
        --after_own;
    }
    list.insert(after_own, entry);
}

bool list_remove(RoomList& list, const IndexedRoom* room) {
    const auto found = std::ranges::find(list, room, &AreaRoom::room);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

// A map's key names one of the rooms it lists; when that room leaves the list the key moves
// to the one now first.
RoomText& key_text(RoomText& key) { return key; }
RoomText& key_text(TextAndExits& key) { return key.text; }

template <typename Map, typename Key>
void remove_from(Map& map, const Key& key, const IndexedRoom* room) {
    map.modify(key, [&](auto& slot, bool) {
        list_remove(slot.second, room);
        if (slot.second.empty()) return false;
        RoomText& text = key_text(slot.first);
        if (text.held_by(*room)) text = RoomText(*slot.second.front().room, text.field());
        return true;
    });
}

// One room per external id in `chosen`, the rest of its rooms in `more`; an own area's room
// is chosen over another's when `prefer_own`.
struct ExternalIds {
    RoomByExternalId& chosen;
    RoomsByExternalId& more;
    bool prefer_own;
};

void external_id_add(const MapperSnapshot& snapshot, const ExternalIds& ids,
                     const map::AreaId& area, const IndexedRoom& room, bool own) {
    const ExternalIdRoom key{&room};
    ids.chosen.upsert(key, [&](auto& slot, bool added) {
        if (added) {
            slot.second = area;
            return true;
        }
        AreaRoom pushed{area, &room};
        if (ids.prefer_own && own && !snapshot.own_areas.contains(slot.second)) {
            pushed = {slot.second, slot.first.room};
            slot.first = key;
            slot.second = area;
        }
        ids.more.upsert(ExternalIdRoom{pushed.room}, [&](auto& more, bool) {
            more.second.push_back(pushed);
            return true;
        });
        return true;
    });
}

void external_id_remove(const MapperSnapshot& snapshot, const ExternalIds& ids,
                        const IndexedRoom& room) {
    const ExternalIdRoom key{&room};
    ids.chosen.modify(key, [&](auto& slot, bool) {
        if (slot.first.room != &room) return true;
        // The chosen room goes: the first other room takes its place, an own one first.
        std::optional<AreaRoom> next;
        ids.more.modify(key, [&](auto& more, bool) {
            RoomList& rooms = more.second;
            auto pick = rooms.begin();
            if (ids.prefer_own) {
                const auto own = std::ranges::find_if(rooms, [&snapshot](const AreaRoom& entry) {
                    return snapshot.own_areas.contains(entry.area_id);
                });
                if (own != rooms.end()) pick = own;
            }
            next = *pick;
            rooms.erase(pick);
            if (rooms.empty()) return false;
            if (more.first.room == next->room) more.first = ExternalIdRoom{rooms.front().room};
            return true;
        });
        if (!next) return false;
        slot.first = ExternalIdRoom{next->room};
        slot.second = next->area_id;
        return true;
    });
    ids.more.modify(key, [&](auto& more, bool) {
        if (!list_remove(more.second, &room)) return true;
        if (more.second.empty()) return false;
        if (more.first.room == &room) more.first = ExternalIdRoom{more.second.front().room};
        return true;
    });
}

ExternalIds searchable_ids(MapperSnapshot& snapshot) {
    return {snapshot.room_by_external_id, snapshot.more_rooms_by_external_id, true};
}
ExternalIds foreign_ids(MapperSnapshot& snapshot) {
    return {snapshot.foreign_room_by_external_id, snapshot.more_foreign_rooms_by_external_id,
            false};
}

void add_to_text_and_exits(MapperSnapshot& snapshot, const AreaRoom& entry, bool own) {
    const IndexedRoom& room = *entry.room;
    snapshot.rooms_by_text_and_exits.upsert(TextAndExits{room}, [&](auto& slot, bool) {
        list_add(slot.second, entry, own, snapshot.own_areas);
        return true;
    });
}

void add_to_texts(RoomsByText& map, const RoomText& key, const AreaRoom& entry, bool own,
                  const AreaSet& own_areas) {
    map.upsert(key, [&](auto& slot, bool) {
        list_add(slot.second, entry, own, own_areas);
        return true;
    });
}

RoomText search_text_key(const IndexedRoom& room) {
    return RoomText{room, RoomTextField::SearchText};
}
RoomText title_key(const IndexedRoom& room) { return RoomText{room, RoomTextField::Title}; }
RoomText description_key(const IndexedRoom& room) {
    return RoomText{room, RoomTextField::Description};
}

void add_external_id(MapperSnapshot& snapshot, const map::AreaId& area, Standing standing, bool own,
                     const IndexedRoom& room) {
    if (standing == Standing::Hidden || !room.external_id) return;
    external_id_add(
        snapshot, standing == Standing::Foreign ? foreign_ids(snapshot) : searchable_ids(snapshot),
        area, room, own);
}

void add_room(MapperSnapshot& snapshot, const map::AreaId& area, Standing standing, bool own,
              const IndexedRoom& room) {
    if (standing == Standing::Searchable) {
        const AreaRoom entry{area, &room};
        add_to_text_and_exits(snapshot, entry, own);
        add_to_texts(snapshot.rooms_by_text, search_text_key(room), entry, own, snapshot.own_areas);
        add_to_texts(snapshot.rooms_by_title, title_key(room), entry, own, snapshot.own_areas);
        add_to_texts(snapshot.rooms_by_description, description_key(room), entry, own,
                     snapshot.own_areas);
    }
    add_external_id(snapshot, area, standing, own, room);
}

void remove_room(MapperSnapshot& snapshot, Standing standing, const IndexedRoom& room) {
    if (standing == Standing::Hidden) return;
    if (standing == Standing::Foreign) {
        if (room.external_id) external_id_remove(snapshot, foreign_ids(snapshot), room);
        return;
    }
    remove_from(snapshot.rooms_by_text_and_exits, TextAndExits{room}, &room);
    remove_from(snapshot.rooms_by_text, search_text_key(room), &room);
    remove_from(snapshot.rooms_by_title, RoomText{room, RoomTextField::Title}, &room);
    remove_from(snapshot.rooms_by_description, RoomText{room, RoomTextField::Description}, &room);
    if (room.external_id) external_id_remove(snapshot, searchable_ids(snapshot), room);
}

// A room of the same area and standing takes the place of another. A map whose key for the
// room is the same keeps its entry and only has the room's pointer swapped in its list, so an
// edit that leaves a text as it was copies one path of that map, not two.
bool same_text(const IndexedRoom& a, const IndexedRoom& b, RoomTextField field) {
    const RoomText left{a, field};
    const RoomText right{b, field};
    if (&left.block() == &right.block()) return true;
    return left.hash() == right.hash() && RoomTextEqual{}(left, right);
}

// Swaps `gone` for `entry` in the list of `key`, keeping its place; false when the list does
// not hold `gone` (nothing is changed then).
template <typename Map, typename Key>
bool swap_in_list(Map& map, const Key& key, const IndexedRoom* gone, const AreaRoom& entry) {
    bool swapped = false;
    map.modify(key, [&](auto& slot, bool) {
        RoomList& list = slot.second;
        const auto found = std::ranges::find(list, gone, &AreaRoom::room);
        if (found == list.end()) return true;
        list.insert(list.erase(found), entry);
        RoomText& text = key_text(slot.first);
        if (text.held_by(*gone)) text = RoomText(*entry.room, text.field());
        swapped = true;
        return true;
    });
    return swapped;
}

template <typename Map, typename Key>
void replace_in(Map& map, const Key& gone_key, const Key& come_key, bool same_key,
                const IndexedRoom* gone, const AreaRoom& entry, bool own,
                const AreaSet& own_areas) {
    if (same_key && swap_in_list(map, come_key, gone, entry)) return;
    remove_from(map, gone_key, gone);
    map.upsert(come_key, [&](auto& slot, bool) {
        list_add(slot.second, entry, own, own_areas);
        return true;
    });
}

// The same external id on both rooms: the chosen entry or the other rooms' list names the new
// room where it named the old one. False when neither named it.
bool external_id_swap(const ExternalIds& ids, const IndexedRoom& gone, const IndexedRoom& come) {
    const ExternalIdRoom key{&come};
    // Looked at first: a change, even one that keeps the entry, copies the path.
    const auto chosen = ids.chosen.find(key);
    if (chosen != ids.chosen.end() && chosen->first.room == &gone) {
        ids.chosen.modify(key, [&](auto& slot, bool) {
            slot.first = key;
            return true;
        });
        return true;
    }
    bool swapped = false;
    ids.more.modify(key, [&](auto& slot, bool) {
        RoomList& list = slot.second;
        const auto found = std::ranges::find(list, &gone, &AreaRoom::room);
        if (found == list.end()) return true;
        const AreaRoom entry{found->area_id, &come};
        list.insert(list.erase(found), entry);
        if (slot.first.room == &gone) slot.first = key;
        swapped = true;
        return true;
    });
    return swapped;
}

void replace_room(MapperSnapshot& snapshot, const map::AreaId& area, Standing standing, bool own,
                  const IndexedRoom& gone, const IndexedRoom& come) {
    if (standing == Standing::Hidden) return;
    if (standing == Standing::Searchable) {
        const AreaRoom entry{area, &come};
        const bool same_search_text = same_text(gone, come, RoomTextField::SearchText);
        replace_in(snapshot.rooms_by_text_and_exits, TextAndExits{gone}, TextAndExits{come},
                   same_search_text && gone.visible_exits == come.visible_exits, &gone, entry, own,
                   snapshot.own_areas);
        replace_in(snapshot.rooms_by_text, search_text_key(gone), search_text_key(come),
                   same_search_text, &gone, entry, own, snapshot.own_areas);
        replace_in(snapshot.rooms_by_title, title_key(gone), title_key(come),
                   same_text(gone, come, RoomTextField::Title), &gone, entry, own,
                   snapshot.own_areas);
        replace_in(snapshot.rooms_by_description, description_key(gone), description_key(come),
                   same_text(gone, come, RoomTextField::Description), &gone, entry, own,
                   snapshot.own_areas);
    }
    const ExternalIds ids =
        standing == Standing::Foreign ? foreign_ids(snapshot) : searchable_ids(snapshot);
    if (gone.external_id && come.external_id && *gone.external_id == *come.external_id &&
        external_id_swap(ids, gone, come)) {
        return;
    }
    if (gone.external_id) external_id_remove(snapshot, ids, gone);
    add_external_id(snapshot, area, standing, own, come);
}

// The shown room of each number is the last of that number in the area's rooms.
void show_number(MapperSnapshot& snapshot, const map::AreaId& area, const AreaIndex* index,
                 RoomNumber number) {
    const map::RoomKey key{area, number};
    const SharedRoom shown = index == nullptr ? nullptr : area_find_room(*index, number);
    if (shown) {
        snapshot.rooms_by_key.insert_or_assign(key, shown.get());
    } else {
        snapshot.rooms_by_key.erase(key);
    }
}

// The rooms `before` holds and `after` does not (`removed`), and the other way round.
void differing_rooms(const AreaIndex& before, const AreaIndex& after,
                     std::vector<const IndexedRoom*>& removed,
                     std::vector<const IndexedRoom*>& added) {
    const auto distinct_numbers = [](const AreaIndex& index) {
        return index.rooms.size() == index.rooms_by_number.size();
    };
    if (distinct_numbers(before) && distinct_numbers(after)) {
        // Every room is the shown one of its number: the versions' shared room maps tell
        // what differs without a walk over the rooms.
        RoomsByNumber::diff(
            before.rooms_by_number, after.rooms_by_number,
            [&](RoomNumber, const IndexedRoom* const* old, const IndexedRoom* const* now) {
                if (old != nullptr) removed.push_back(*old);
                if (now != nullptr) added.push_back(*now);
            });
        return;
    }
    // Rooms an edit keeps stay in their order, so only what follows the common start is
    // compared. How often each room of the differing part stands in the old list and not yet
    // in the new:
    boost::unordered_flat_map<const IndexedRoom*, std::uint32_t> kept;
    auto gone_from = before.rooms.begin();
    auto come_from = after.rooms.begin();
    while (gone_from != before.rooms.end() && come_from != after.rooms.end() &&
           *gone_from == *come_from) {
        ++gone_from;
        ++come_from;
    }
    for (auto it = gone_from; it != before.rooms.end(); ++it) {
        ++kept[it->get()];
    }
    for (auto it = come_from; it != after.rooms.end(); ++it) {
        const auto found = kept.find(it->get());
        if (found == kept.end() || found->second == 0) {
            added.push_back(it->get());
        } else {
            --found->second;
        }
    }
    for (auto it = gone_from; it != before.rooms.end(); ++it) {
        const auto found = kept.find(it->get());
        if (found->second == 0) continue;
        --found->second;
        removed.push_back(it->get());
    }
}

// The rooms `room`'s exits lead into, each once, in `targets`.
void exit_targets(const IndexedRoom& room, std::vector<map::RoomKey>& targets) {
    targets.clear();
    for (const IndexedExit& exit : room.exits) {
        if (exit.to_area_id && exit.to_room_number) {
            targets.push_back({*exit.to_area_id, *exit.to_room_number});
        }
    }
    std::ranges::sort(targets);
    const auto repeats = std::ranges::unique(targets);
    targets.erase(repeats.begin(), repeats.end());
}

// Counts `delta` more rooms of key `from` with exits into `to`.
void count_incoming(IncomingExits& incoming, const map::RoomKey& to, const map::RoomKey& from,
                    std::int64_t delta) {
    incoming.upsert(to, [&](IncomingExits::value_type& entry, bool) {
        std::vector<IncomingSource> sources;
        if (entry.second) sources = *entry.second;
        const auto found = std::ranges::find(sources, from, &IncomingSource::room);
        if (found == sources.end()) {
            if (delta > 0) sources.push_back({from, static_cast<std::uint32_t>(delta)});
        } else if (const std::int64_t rooms = found->rooms + delta; rooms > 0) {
            found->rooms = static_cast<std::uint32_t>(rooms);
        } else {
            sources.erase(found);
        }
        if (sources.empty()) return false;
        entry.second = std::make_shared<const std::vector<IncomingSource>>(std::move(sources));
        return true;
    });
}

// Takes the exits of `removed` out of the index and puts those of `added` in, all rooms of the
// area `area`; whether the index changed. A room written with the exits' destinations as they
// were changes nothing.
bool reindex_incoming(IncomingExits& incoming, const map::AreaId& area,
                      std::span<const IndexedRoom* const> removed,
                      std::span<const IndexedRoom* const> added) {
    struct Change {
        map::RoomKey to;
        RoomNumber from = 0;
        std::int64_t delta = 0;
    };
    std::vector<Change> changes;
    std::vector<map::RoomKey> targets;
    const auto collect = [&](std::span<const IndexedRoom* const> rooms, std::int64_t delta) {
        for (const IndexedRoom* room : rooms) {
            exit_targets(*room, targets);
            for (const map::RoomKey& to : targets) {
                changes.push_back({to, room->room_number, delta});
            }
        }
    };
    collect(removed, -1);
    collect(added, 1);
    std::ranges::sort(changes, [](const Change& a, const Change& b) {
        return std::tie(a.to, a.from) < std::tie(b.to, b.from);
    });
    bool changed = false;
    for (auto at = changes.begin(); at != changes.end();) {
        auto next = at;
        std::int64_t delta = 0;
        while (next != changes.end() && next->to == at->to && next->from == at->from) {
            delta += next->delta;
            ++next;
        }
        if (delta != 0) {
            count_incoming(incoming, at->to, {area, at->from}, delta);
            changed = true;
        }
        at = next;
    }
    return changed;
}

// Takes the area `id` from `before` to `after` (either may be null) in the search maps of
// `snapshot`, whose `areas` and sets already are the new ones: only the rooms that differ are
// taken out and put in, unless the area's standing or ownership changed. The same rooms' exits
// go into `incoming`; whether that changed.
bool reindex_area(MapperSnapshot& snapshot, const map::AreaId& id, const AreaIndex* before,
                  Standing before_standing, bool before_own, const AreaIndex* after,
                  IncomingExits& incoming) {
    const bool after_own = after != nullptr && area_is_own(*after);
    const Standing after_standing =
        after == nullptr ? Standing::Hidden : standing_of(snapshot, id, *after);
    static const AreaRooms kNoRooms;
    const AreaRooms& gone = before != nullptr ? before->rooms : kNoRooms;
    const AreaRooms& come = after != nullptr ? after->rooms : kNoRooms;
    const bool same_place = before != nullptr && after != nullptr &&
                            before_standing == after_standing && before_own == after_own;
    std::vector<const IndexedRoom*> removed;
    std::vector<const IndexedRoom*> added;
    const auto all_rooms = [&] {
        removed.clear();
        added.clear();
        for (const SharedRoom& room : gone) {
            removed.push_back(room.get());
        }
        for (const SharedRoom& room : come) {
            added.push_back(room.get());
        }
    };
    if (before != nullptr && after != nullptr) {
        differing_rooms(*before, *after, removed, added);
    } else {
        all_rooms();
    }
    // Exits are indexed whatever the area's standing: only the rooms that differ count.
    const bool exits_moved = reindex_incoming(incoming, id, removed, added);
    if (!same_place) all_rooms();
    if (after_own) {
        snapshot.own_areas.insert(id);
    } else {
        snapshot.own_areas.erase(id);
    }
    // Every number either side names is shown afresh, each once.
    std::vector<RoomNumber> numbers;
    numbers.reserve(removed.size() + added.size());
    for (const IndexedRoom* room : removed) {
        numbers.push_back(room->room_number);
    }
    for (const IndexedRoom* room : added) {
        numbers.push_back(room->room_number);
    }
    if (same_place) {
        // A room written in place is one of its number the area lost: the two swap.
        std::vector<std::pair<RoomNumber, std::size_t>> gone_numbers;
        gone_numbers.reserve(removed.size());
        for (std::size_t at = 0; at < removed.size(); ++at) {
            gone_numbers.emplace_back(removed[at]->room_number, at);
        }
        std::ranges::sort(gone_numbers);
        for (const IndexedRoom*& come : added) {
            auto gone = std::ranges::lower_bound(gone_numbers, come->room_number, {},
                                                 &std::pair<RoomNumber, std::size_t>::first);
            while (gone != gone_numbers.end() && gone->first == come->room_number &&
                   removed[gone->second] == nullptr) {
                ++gone;
            }
            if (gone == gone_numbers.end() || gone->first != come->room_number) continue;
            replace_room(snapshot, id, after_standing, after_own, *removed[gone->second], *come);
            removed[gone->second] = nullptr;
            come = nullptr;
        }
    }
    for (const IndexedRoom* room : removed) {
        if (room != nullptr) remove_room(snapshot, before_standing, *room);
    }
    for (const IndexedRoom* room : added) {
        if (room != nullptr) add_room(snapshot, id, after_standing, after_own, *room);
    }
    std::ranges::sort(numbers);
    const auto repeats = std::ranges::unique(numbers);
    numbers.erase(repeats.begin(), repeats.end());
    for (const RoomNumber number : numbers) {
        show_number(snapshot, id, after, number);
    }
    return exits_moved;
}

std::atomic<std::uint64_t> builds_made{0};

// Below this many rooms handing the maps to the pool costs more than it saves.
constexpr std::size_t kRoomsFilledSideBySide = 4096;
// Rooms hashed by one call, a slice of the walk.
constexpr std::size_t kRoomsHashedTogether = 16384;

struct PlacedArea {
    const map::AreaId* id = nullptr;
    const AreaIndex* index = nullptr;
    Standing standing = Standing::Hidden;
    bool own = false;
};

// A room at its place in the one walk over the areas the lists keep the order of.
struct WalkedRoom {
    const PlacedArea* area = nullptr;
    const IndexedRoom* room = nullptr;
};

using FillItems = std::vector<std::vector<PersistentMapBulkItem>>;

// The items each search map is made of, per slice of the walk.
struct FillSources {
    FillItems text_and_exits;
    FillItems text;
    FillItems title;
    FillItems description;
    FillItems keys;
    FillItems external_ids;
    FillItems foreign_external_ids;
    /// Each exit's destination (once per room) and the place of its room.
    std::vector<std::vector<std::pair<map::RoomKey, std::uint32_t>>> incoming;

    explicit FillSources(std::size_t slices)
        : text_and_exits(slices), text(slices), title(slices), description(slices), keys(slices),
          external_ids(slices), foreign_external_ids(slices), incoming(slices) {}
};

void snapshot_hash_slice(const std::vector<WalkedRoom>& walk, std::size_t slice,
                         FillSources& sources) {
    const std::size_t from = slice * kRoomsHashedTogether;
    const std::size_t to = std::min(walk.size(), from + kRoomsHashedTogether);
    std::vector<map::RoomKey> targets;
    for (std::size_t at = from; at < to; ++at) {
        const auto place = static_cast<std::uint32_t>(at);
        const PlacedArea& area = *walk[at].area;
        const IndexedRoom& room = *walk[at].room;
        const auto add = [&](FillItems& items, std::size_t hash) {
            items[slice].push_back({hash, place});
        };
        add(sources.keys, RoomKeyHash{}(map::RoomKey{*area.id, room.room_number}));
        exit_targets(room, targets);
        for (const map::RoomKey& target : targets) {
            sources.incoming[slice].emplace_back(target, place);
        }
        if (area.standing == Standing::Searchable) {
            const RoomTextBlock& texts = room.texts.block();
            add(sources.text_and_exits, TextAndExitsHash{}(TextAndExits{room}));
            add(sources.text, texts.search_text_hash);
            add(sources.title, texts.title_hash);
            add(sources.description, texts.description_hash);
        }
        if (area.standing != Standing::Hidden && room.external_id) {
            add(area.standing == Standing::Foreign ? sources.foreign_external_ids
                                                   : sources.external_ids,
                ExternalIdHash{}(ExternalIdRoom{&room}));
        }
    }
}

// A list of the places' rooms, own areas' first, each part in walk order.
RoomList snapshot_walk_list(const std::vector<WalkedRoom>& walk,
                            std::span<const std::uint32_t> places) {
    RoomList list;
    for (const bool own : {true, false}) {
        for (const std::uint32_t place : places) {
            const WalkedRoom& walked = walk[place];
            if (walked.area->own == own) list.push_back({*walked.area->id, walked.room});
        }
    }
    return list;
}

// The rooms of one external id as one walk adding them one by one leaves them: the first
// chosen, unless an own area's room comes when the chosen one is another's (`prefer_own`); each
// room not chosen, or no longer, goes to the others as it leaves.
struct SnapshotIdRooms {
    std::uint32_t chosen = 0;
    std::vector<std::uint32_t> others;
};

SnapshotIdRooms snapshot_id_rooms(const std::vector<WalkedRoom>& walk,
                                  std::span<const std::uint32_t> places, bool prefer_own) {
    SnapshotIdRooms rooms{places.front(), {}};
    for (const std::uint32_t place : places.subspan(1)) {
        if (prefer_own && walk[place].area->own && !walk[rooms.chosen].area->own) {
            rooms.others.push_back(std::exchange(rooms.chosen, place));
        } else {
            rooms.others.push_back(place);
        }
    }
    return rooms;
}

// The index of incoming exits made at once from each slice's destinations.
template <typename Spread>
IncomingExits
incoming_build(const std::vector<WalkedRoom>& walk,
               std::vector<std::vector<std::pair<map::RoomKey, std::uint32_t>>>& slices,
               const Spread& spread) {
    std::vector<std::pair<map::RoomKey, std::uint32_t>> exits;
    FillItems items(slices.size());
    for (std::size_t slice = 0; slice < slices.size(); ++slice) {
        items[slice].reserve(slices[slice].size());
        for (const auto& exit : slices[slice]) {
            items[slice].push_back(
                {RoomKeyHash{}(exit.first), static_cast<std::uint32_t>(exits.size())});
            exits.push_back(exit);
        }
        slices[slice] = {};
    }
    return IncomingExits::bulk_build(
        std::move(items),
        [&](std::uint32_t a, std::uint32_t b) { return exits[a].first == exits[b].first; },
        [&](std::span<const std::uint32_t> places) {
            std::vector<IncomingSource> sources;
            for (const std::uint32_t place : places) {
                const WalkedRoom& walked = walk[exits[place].second];
                const map::RoomKey from{*walked.area->id, walked.room->room_number};
                const auto found = std::ranges::find(sources, from, &IncomingSource::room);
                if (found == sources.end()) {
                    sources.push_back({from, 1});
                } else {
                    ++found->rooms;
                }
            }
            return std::optional<IncomingExits::value_type>(
                std::in_place, exits[places.front()].first,
                std::make_shared<const std::vector<IncomingSource>>(std::move(sources)));
        },
        spread);
}

// Each search map made at once from its items; the maps side by side too when `spread` is the
// pool's.
template <typename Spread>
void snapshot_fill(MapperSnapshot& snapshot, IncomingExits& incoming,
                   const std::vector<WalkedRoom>& walk, FillSources& sources,
                   const Spread& spread) {
    const auto room_at = [&walk](std::uint32_t place) -> const IndexedRoom& {
        return *walk[place].room;
    };
    const auto text_map = [&](RoomsByText& map, FillItems& items, RoomTextField field) {
        map = RoomsByText::bulk_build(
            std::move(items),
            [&](std::uint32_t a, std::uint32_t b) {
                return RoomTextEqual{}(RoomText{room_at(a), field}, RoomText{room_at(b), field});
            },
            [&](std::span<const std::uint32_t> places) {
                return std::optional<RoomsByText::value_type>(
                    std::in_place, RoomText{room_at(places.front()), field},
                    snapshot_walk_list(walk, places));
            },
            spread);
    };
    const auto id_equal = [&](std::uint32_t a, std::uint32_t b) {
        return ExternalIdEqual{}(ExternalIdRoom{&room_at(a)}, ExternalIdRoom{&room_at(b)});
    };
    const auto id_maps = [&](const ExternalIds& ids, FillItems& items) {
        FillItems more_items = items;
        ids.chosen = RoomByExternalId::bulk_build(
            std::move(items), id_equal,
            [&](std::span<const std::uint32_t> places) {
                const WalkedRoom& chosen =
                    walk[snapshot_id_rooms(walk, places, ids.prefer_own).chosen];
                return std::optional<RoomByExternalId::value_type>(
                    std::in_place, ExternalIdRoom{chosen.room}, *chosen.area->id);
            },
            spread);
        ids.more = RoomsByExternalId::bulk_build(
            std::move(more_items), id_equal,
            [&](std::span<const std::uint32_t> places) {
                std::optional<RoomsByExternalId::value_type> entry;
                if (places.size() < 2) return entry;
                const SnapshotIdRooms rooms = snapshot_id_rooms(walk, places, ids.prefer_own);
                RoomList list;
                for (const std::uint32_t place : rooms.others)
                    list.push_back({*walk[place].area->id, walk[place].room});
                entry.emplace(ExternalIdRoom{walk[rooms.others.front()].room}, std::move(list));
                return entry;
            },
            spread);
    };
    const std::function<void()> fills[] = {
        [&] {
            snapshot.rooms_by_text_and_exits = RoomsByTextAndExits::bulk_build(
                std::move(sources.text_and_exits),
                [&](std::uint32_t a, std::uint32_t b) {
                    return TextAndExitsEqual{}(TextAndExits{room_at(a)}, TextAndExits{room_at(b)});
                },
                [&](std::span<const std::uint32_t> places) {
                    return std::optional<RoomsByTextAndExits::value_type>(
                        std::in_place, TextAndExits{room_at(places.front())},
                        snapshot_walk_list(walk, places));
                },
                spread);
        },
        [&] { text_map(snapshot.rooms_by_text, sources.text, RoomTextField::SearchText); },
        [&] { text_map(snapshot.rooms_by_title, sources.title, RoomTextField::Title); },
        [&] {
            text_map(snapshot.rooms_by_description, sources.description,
                     RoomTextField::Description);
        },
        [&] {
            // The shown room of a number is the last of that number in the area's rooms.
            snapshot.rooms_by_key = RoomsByKey::bulk_build(
                std::move(sources.keys),
                [&](std::uint32_t a, std::uint32_t b) {
                    return walk[a].area == walk[b].area &&
                           room_at(a).room_number == room_at(b).room_number;
                },
                [&](std::span<const std::uint32_t> places) {
                    const WalkedRoom& shown = walk[places.back()];
                    return std::optional<RoomsByKey::value_type>(
                        std::in_place, map::RoomKey{*shown.area->id, shown.room->room_number},
                        shown.room);
                },
                spread);
        },
        [&] { incoming = incoming_build(walk, sources.incoming, spread); },
        [&] { id_maps(searchable_ids(snapshot), sources.external_ids); },
        [&] { id_maps(foreign_ids(snapshot), sources.foreign_external_ids); },
    };
    spread(std::size(fills), [&fills](std::size_t which) { fills[which](); });
}

} // namespace

SharedAreaSet empty_area_set() {
    static const SharedAreaSet kEmpty = std::make_shared<const AreaSet>();
    return kEmpty;
}

std::uint64_t snapshot_builds() { return builds_made.load(std::memory_order_relaxed); }

MapperSnapshot snapshot_build(AreaMap areas, SharedAreaSet disabled_areas,
                              SharedAreaSet scoped_out_atlases, SharedAreaSet scoped_out_areas) {
    // The empty snapshot a mapper starts with costs nothing: only builds over areas count.
    if (!areas.empty()) builds_made.fetch_add(1, std::memory_order_relaxed);
    MapperSnapshot snapshot;
    snapshot.disabled_areas = disabled_areas ? std::move(disabled_areas) : empty_area_set();
    snapshot.scoped_out_atlases =
        scoped_out_atlases ? std::move(scoped_out_atlases) : empty_area_set();
    snapshot.scoped_out_areas = scoped_out_areas ? std::move(scoped_out_areas) : empty_area_set();
    for (const auto& [id, index] : areas) {
        if (area_is_own(*index)) snapshot.own_areas.insert(id);
    }
    snapshot.areas = std::move(areas);
    std::vector<PlacedArea> placed;
    placed.reserve(snapshot.areas.size());
    std::vector<std::size_t> starts;
    starts.reserve(snapshot.areas.size());
    std::size_t rooms = 0;
    for (const auto& [id, index] : snapshot.areas) {
        placed.push_back(
            {&id, index.get(), standing_of(snapshot, id, *index), snapshot.own_areas.contains(id)});
        starts.push_back(rooms);
        rooms += index->rooms.size();
    }
    if (rooms > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("snapshot_build: too many rooms");
    }
    const auto by_pool = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        tarvex_platform::threads::spread_over_pool(count, work);
    };
    const auto in_turn = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
    };
    IncomingExits incoming;
    const auto run = [&](const auto& spread) {
        std::vector<WalkedRoom> walk(rooms);
        spread(placed.size(), [&](std::size_t area) {
            std::size_t at = starts[area];
            for (const SharedRoom& room : placed[area].index->rooms)
                walk[at++] = {&placed[area], room.get()};
        });
        const std::size_t slices = (rooms + kRoomsHashedTogether - 1) / kRoomsHashedTogether;
        FillSources sources(slices);
        spread(slices, [&](std::size_t slice) { snapshot_hash_slice(walk, slice, sources); });
        snapshot_fill(snapshot, incoming, walk, sources, spread);
    };
    if (rooms >= kRoomsFilledSideBySide) {
        run(by_pool);
    } else {
        run(in_turn);
    }
    snapshot.routes = std::make_shared<RouteCell>();
    snapshot.routes->set_incoming(std::move(incoming));
    return snapshot;
}

namespace {

// The incoming exits of `snapshot`'s routes; none for a snapshot without a route cell.
IncomingExits incoming_of(const MapperSnapshot& snapshot) {
    return snapshot.routes ? snapshot.routes->incoming() : IncomingExits{};
}

// `current` with the area `id` taken to `index` (null: taken out), the area's exits changed in
// `incoming` (`exits_moved` tells whether they did).
MapperSnapshot with_area(const MapperSnapshot& current, const map::AreaId& id,
                         SharedAreaIndex index, IncomingExits& incoming, bool& exits_moved) {
    MapperSnapshot snapshot = current;
    const auto found = current.areas.find(id);
    const AreaIndex* before = found == current.areas.end() ? nullptr : found->second.get();
    const Standing before_standing =
        before == nullptr ? Standing::Hidden : standing_of(current, id, *before);
    const bool before_own = before != nullptr && current.own_areas.contains(id);
    const AreaIndex* after = index.get();
    if (index) {
        snapshot.areas.insert_or_assign(id, std::move(index));
    } else {
        snapshot.areas.erase(id);
    }
    exits_moved = reindex_area(snapshot, id, before, before_standing, before_own, after, incoming);
    return snapshot;
}

} // namespace

MapperSnapshot mapper_commit(const MapperSnapshot& current, const map::AreaId& id,
                             SharedAreaIndex index) {
    const auto before = current.areas.find(id);
    // A write that leaves every route as it was (texts, places, tags, properties) keeps the
    // route index; any other gets a new one.
    const bool same_routes =
        before != current.areas.end() && same_route_edges(*before->second, *index);
    IncomingExits incoming = incoming_of(current);
    bool exits_moved = false;
    MapperSnapshot snapshot = with_area(current, id, std::move(index), incoming, exits_moved);
    // The cell keeps the incoming exits: when they moved it cannot be kept, though the routes
    // look the same (their check reads only the shown room of each number).
    if (!same_routes || exits_moved) {
        snapshot.routes = RouteCell::after_write(current.routes, current.areas);
        snapshot.routes->set_incoming(std::move(incoming));
    }
    return snapshot;
}

MapperSnapshot snapshot_without_area(const MapperSnapshot& current, const map::AreaId& id) {
    if (!current.areas.contains(id)) return current;
    IncomingExits incoming = incoming_of(current);
    bool exits_moved = false;
    MapperSnapshot snapshot = with_area(current, id, nullptr, incoming, exits_moved);
    snapshot.routes = std::make_shared<RouteCell>();
    snapshot.routes->set_incoming(std::move(incoming));
    return snapshot;
}

MapperSnapshot snapshot_with_disabled(const MapperSnapshot& current, SharedAreaSet disabled_areas) {
    return snapshot_with_sets(current, std::move(disabled_areas), current.scoped_out_atlases,
                              current.scoped_out_areas);
}

MapperSnapshot snapshot_with_sets(const MapperSnapshot& current, SharedAreaSet disabled_areas,
                                  SharedAreaSet scoped_out_atlases,
                                  SharedAreaSet scoped_out_areas) {
    MapperSnapshot snapshot = current;
    snapshot.disabled_areas = disabled_areas ? std::move(disabled_areas) : empty_area_set();
    snapshot.scoped_out_atlases =
        scoped_out_atlases ? std::move(scoped_out_atlases) : empty_area_set();
    snapshot.scoped_out_areas = scoped_out_areas ? std::move(scoped_out_areas) : empty_area_set();
    for (const auto& [id, index] : current.areas) {
        const Standing before = standing_of(current, id, *index);
        if (before == standing_of(snapshot, id, *index)) continue;
        const bool own = current.own_areas.contains(id);
        for (const SharedRoom& room : index->rooms) {
            remove_room(snapshot, before, *room);
        }
        const Standing after = standing_of(snapshot, id, *index);
        for (const SharedRoom& room : index->rooms) {
            add_room(snapshot, id, after, own, *room);
        }
    }
    // The route index leaves no area out, so the same areas keep it.
    return snapshot;
}

MapperSnapshot snapshot_catch_up(const MapperSnapshot& built, const MapperSnapshot& from,
                                 const MapperSnapshot& to) {
    MapperSnapshot next = built;
    for (const auto& [id, index] : from.areas) {
        if (!to.areas.contains(id)) next = snapshot_without_area(next, id);
    }
    for (const auto& [id, index] : to.areas) {
        const SharedAreaIndex* before = from.areas.get(id);
        if (before == nullptr || *before != index) next = mapper_commit(next, id, index);
    }
    if (to.disabled_areas != from.disabled_areas ||
        to.scoped_out_atlases != from.scoped_out_atlases ||
        to.scoped_out_areas != from.scoped_out_areas) {
        next =
            snapshot_with_sets(next, to.disabled_areas, to.scoped_out_atlases, to.scoped_out_areas);
    }
    return next;
}

std::span<const IncomingSource> snapshot_incoming(const MapperSnapshot& snapshot,
                                                  const map::RoomKey& to) {
    if (!snapshot.routes) return {};
    const IncomingSources* found = snapshot.routes->incoming().get(to);
    if (found == nullptr || !*found) return {};
    return **found;
}

bool area_scoped_out(const AreaSet& scoped_out_atlases, const AreaSet& scoped_out_areas,
                     const map::AreaId& id, const AreaIndex& index) {
    return scoped_out_areas.contains(id) ||
           (index.atlas_id && scoped_out_atlases.contains(*index.atlas_id));
}

bool snapshot_area_disabled(const MapperSnapshot& snapshot, const map::AreaId& id) {
    if (snapshot.disabled_areas->contains(id) || snapshot.scoped_out_areas->contains(id)) {
        return true;
    }
    if (snapshot.scoped_out_atlases->empty()) return false;
    const SharedAreaIndex* found = snapshot.areas.get(id);
    return found != nullptr && (*found)->atlas_id &&
           snapshot.scoped_out_atlases->contains(*(*found)->atlas_id);
}

} // namespace tarvex_maps::model

namespace tarvex_maps::model {
namespace {

bool needs_relink(const AreaIndex& index, const AreaSet& gone) {
    return std::ranges::any_of(index.rooms, [&gone](const SharedRoom& room) {
        return std::ranges::any_of(room->exits, [&gone](const IndexedExit& exit) {
            return exit.to_unknown ||
                   (!gone.empty() && exit.to_area_id && gone.contains(*exit.to_area_id));
        });
    });
}

} // namespace

SharedAreaIndex RelinkCandidates::next(const RelinkSets& sets) {
    while (next_ != snapshot_->areas.end()) {
        const auto& [id, index] = *next_++;
        if (!sets.listing.contains(id) || sets.refetched.contains(id) ||
            sets.deferred.contains(id)) {
            continue;
        }
        if (needs_relink(*index, sets.gone)) return index;
    }
    return nullptr;
}

SharedAreaIndex relink_candidates_next(RelinkCandidates& candidates, const RelinkSets& sets) {
    return candidates.next(sets);
}

} // namespace tarvex_maps::model
