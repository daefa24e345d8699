/*
 * Derives the search maps of a snapshot from its loaded areas, and makes changed snapshots by
 * copying the area map, changing it where needed and deriving again. The copy shares the area
 * indexes by pointer, so unchanged areas cost little to carry over, though the search maps are
 * rebuilt in full. Each rebuild starts with a new route cell, which the callers swap for the
 * current one when the routes cannot have changed. The last part walks a snapshot's areas for
 * those whose exits need linking again.
 */
#include "mapper/mapper_snapshot.hpp"

#include "mapper/route_index.hpp"

#include <algorithm>

namespace tarvex_cloud::mapper {
namespace {

template <typename Map, typename Key>
void append_room(Map& map, const Key& key, const map::AreaId& area, const SharedRoom& room) {
    map.try_emplace(key).first->second.push_back({area, room.get()});
}

template <typename Map> void own_areas_first(Map& map, const AreaSet& own) {
    for (auto& [key, list] : map) {
        if (list.size() < 2) continue;
        // Stable, so rooms keep their order within each group: entries from shared, own A, shared,
        // own B become own A, own B, then the two shared ones.
        std::ranges::stable_partition(
            list, [&own](const AreaRoom& entry) { return own.contains(entry.area_id); });
    }
}

void add_searchable(MapperSnapshot& snapshot, const AreaIndex& index) {
    const bool own = snapshot.own_areas.contains(index.id);
    for (const SharedRoom& room : index.rooms) {
        const RoomText search_text{room->search_text, room->search_text_hash};
        append_room(snapshot.rooms_by_text_and_exits,
                    TextAndExits{room->visible_exits, search_text}, index.id, room);
        append_room(snapshot.rooms_by_text, search_text, index.id, room);
        append_room(snapshot.rooms_by_title, RoomText{room->title, room->title_hash}, index.id,
                    room);
        append_room(snapshot.rooms_by_description,
                    RoomText{room->description, room->description_hash}, index.id, room);
        if (!room->external_id) continue;
        const RoomKey key{index.id, room->room_number};
        auto [found, inserted] = snapshot.room_by_external_id.try_emplace(*room->external_id, key);
        // The first room with an external id keeps it, unless it lies in a shared area and this
        // one in an own area. Between two own or two shared areas, the one visited first stays.
        if (!inserted && own && !snapshot.own_areas.contains(found->second.area_id)) {
            found->second = key;
        }
    }
}

void add_foreign(MapperSnapshot& snapshot, const AreaIndex& index) {
    for (const SharedRoom& room : index.rooms) {
        if (!room->external_id) continue;
        snapshot.foreign_room_by_external_id.try_emplace(*room->external_id,
                                                         RoomKey{index.id, room->room_number});
    }
}

} // namespace

SharedAreaSet empty_area_set() {
    // Built on the first call and then handed out again, which saves an allocation per snapshot.
    static const SharedAreaSet kEmpty = std::make_shared<const AreaSet>();
    return kEmpty;
}

MapperSnapshot snapshot_build(AreaMap areas, SharedAreaSet disabled_areas,
                              SharedAreaSet scoped_out_atlases, SharedAreaSet scoped_out_areas) {
    MapperSnapshot snapshot;
    // A null set becomes the empty one, so the lookups below and later readers can dereference all
    // three without a check.
    snapshot.disabled_areas = disabled_areas ? std::move(disabled_areas) : empty_area_set();
    snapshot.scoped_out_atlases =
        scoped_out_atlases ? std::move(scoped_out_atlases) : empty_area_set();
    snapshot.scoped_out_areas = scoped_out_areas ? std::move(scoped_out_areas) : empty_area_set();
    std::size_t room_count = 0;
    for (const auto& [id, index] : areas) {
        room_count += index->rooms.size();
        // Own areas are collected in this first pass because the second one asks for ownership
        // while it settles duplicate external ids.
        if (area_is_own(*index)) snapshot.own_areas.insert(id);
    }
    snapshot.rooms_by_key.reserve(room_count);
    // The text maps grow as they go: their keys carry their hashes, so growing costs no
    // hashing, and many rooms share a title.
    for (const auto& [id, index] : areas) {
        // Scoped out is tested before disabled: an area that is both still gives its external ids
        // to the foreign map, while one that is only disabled adds nothing to either group.
        if (area_scoped_out(*snapshot.scoped_out_atlases, *snapshot.scoped_out_areas, id, *index)) {
            add_foreign(snapshot, *index);
        } else if (!snapshot.disabled_areas->contains(id)) {
            add_searchable(snapshot, *index);
        }
        for (const SharedRoom& room : index->rooms) {
            snapshot.rooms_by_key.insert_or_assign(RoomKey{id, room->room_number}, room);
        }
    }
    own_areas_first(snapshot.rooms_by_text_and_exits, snapshot.own_areas);
    own_areas_first(snapshot.rooms_by_text, snapshot.own_areas);
    own_areas_first(snapshot.rooms_by_title, snapshot.own_areas);
    own_areas_first(snapshot.rooms_by_description, snapshot.own_areas);
    // Moved in last, since the loops above still read `areas`.
    snapshot.areas = std::move(areas);
    snapshot.routes = std::make_shared<RouteCell>();
    return snapshot;
}

MapperSnapshot mapper_commit(const MapperSnapshot& current, const map::AreaId& id,
                             SharedAreaIndex index) {
    AreaMap areas = current.areas;
    // Looked up and compared before the new index takes the old one's place; `index` must not be
    // null.
    const auto before = areas.find(id);
    // A write that leaves every route as it was (texts, places, tags, properties) keeps the
    // route index; any other gets a new one.
    const bool same_routes = before != areas.end() && same_route_edges(*before->second, *index);
    areas.insert_or_assign(id, std::move(index));
    MapperSnapshot snapshot = snapshot_build(std::move(areas), current.disabled_areas,
                                             current.scoped_out_atlases, current.scoped_out_areas);
    if (same_routes) snapshot.routes = current.routes;
    return snapshot;
}

MapperSnapshot snapshot_without_area(const MapperSnapshot& current, const map::AreaId& id) {
    AreaMap areas = current.areas;
    areas.erase(id);
    return snapshot_build(std::move(areas), current.disabled_areas, current.scoped_out_atlases,
                          current.scoped_out_areas);
}

MapperSnapshot snapshot_with_disabled(const MapperSnapshot& current, SharedAreaSet disabled_areas) {
    MapperSnapshot snapshot = snapshot_build(current.areas, std::move(disabled_areas),
                                             current.scoped_out_atlases, current.scoped_out_areas);
    // The route index leaves no area out, so the same areas keep it.
    snapshot.routes = current.routes;
    return snapshot;
}

bool area_is_own(const AreaIndex& index) { return !index.access || index.access->is_owner; }

bool area_scoped_out(const AreaSet& scoped_out_atlases, const AreaSet& scoped_out_areas,
                     const map::AreaId& id, const AreaIndex& index) {
    return scoped_out_areas.contains(id) ||
           (index.atlas_id && scoped_out_atlases.contains(*index.atlas_id));
}

bool snapshot_area_disabled(const MapperSnapshot& snapshot, const map::AreaId& id) {
    if (snapshot.disabled_areas->contains(id) || snapshot.scoped_out_areas->contains(id)) {
        return true;
    }
    // An atlas is known only through the loaded index, so an area that is not loaded is judged by
    // its id alone.
    if (snapshot.scoped_out_atlases->empty()) return false;
    const auto found = snapshot.areas.find(id);
    return found != snapshot.areas.end() && found->second->atlas_id &&
           snapshot.scoped_out_atlases->contains(*found->second->atlas_id);
}

} // namespace tarvex_cloud::mapper

namespace tarvex_cloud::mapper {
namespace {

bool needs_relink(const AreaIndex& index, const AreaSet& gone) {
    return std::ranges::any_of(index.rooms, [&gone](const SharedRoom& room) {
        return std::ranges::any_of(room->exits, [&gone](const IndexedExit& exit) {
            // An exit with an unknown target counts even when `gone` is empty; otherwise its
            // target area must be in `gone`. One such exit in any room is enough.
            return exit.to_unknown ||
                   (!gone.empty() && exit.to_area_id && gone.contains(*exit.to_area_id));
        });
    });
}

} // namespace

SharedAreaIndex RelinkCandidates::next(const RelinkSets& sets) {
    while (next_ != snapshot_->areas.end()) {
        // Steps on before the tests, so the next call resumes behind this area. An area passed
        // over is not looked at again, even if later sets would admit it, and once the end is
        // reached each further call returns null.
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

} // namespace tarvex_cloud::mapper
