#pragma once

#include "map/atlas.hpp"
#include "model/area_map.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list {

/// The order of names everywhere in the area list: by their full Unicode lower-case mapping,
/// then by their own bytes (so "Maps" comes before "maps").
[[nodiscard]] bool name_less(std::string_view a, std::string_view b);

/// Sorts `entries` stably by name in that order.
void sort_entries_by_name(std::vector<AreaListEntry>& entries);

/// One folder of maps someone shared with the user.
struct SharedFolder {
    std::string name;
    std::vector<AreaListEntry> entries;
};

/// The maps one user shared with the user: that user's nickname, the maps outside folders
/// and the folders by id.
struct SharedOwner {
    std::string nickname;
    std::vector<AreaListEntry> loose;
    std::map<AtlasId, SharedFolder> folders;
};

/// The group of one sharer: "Shared by " and the nickname, the folders (not the window's
/// own) sorted by name with their maps sorted by name, and the loose maps sorted by name.
struct SharedAreaGroup {
    std::string name;
    std::vector<AreaListGroup> folders;
    std::vector<AreaListEntry> loose;

    friend bool operator==(const SharedAreaGroup&, const SharedAreaGroup&) = default;
};

/// One group per sharer, in the map's order; the caller sorts the groups by name. A sharer
/// with nothing still gets a group with two empty lists.
[[nodiscard]] std::vector<SharedAreaGroup>
build_area_list_groups(std::map<Uuid, SharedOwner> owners);

/// A walk over a snapshot's areas that yields the session maps; borrows all three.
struct SessionAreaWalk {
    tarvex_maps::model::AreaMap::const_iterator at;
    tarvex_maps::model::AreaMap::const_iterator end;
    const std::set<AreaId>* session_ids = nullptr;
    const tarvex_maps::model::AreaSet* disabled = nullptr;
};

[[nodiscard]] SessionAreaWalk walk_session_areas(const tarvex_maps::model::AreaMap& areas,
                                                 const std::set<AreaId>& session_ids,
                                                 const tarvex_maps::model::AreaSet* disabled);

/// The row of the next area of the walk that is a session map: own, editable and
/// administered, active unless switched off, with no owner, sharer or "Servers…" target.
[[nodiscard]] std::optional<AreaListEntry> next_session_area_entry(SessionAreaWalk& walk);

/// The (id, name) of each folder, in list order, whose id is in `ids` when `inside` is
/// `Membership::Inside`, or not in it otherwise.
enum class Membership { Inside, Outside };
[[nodiscard]] std::vector<std::pair<AtlasId, std::string>>
collect_folders_by_membership(const std::vector<tarvex_cloud::map::AtlasListItem>& folders,
                              const std::set<AtlasId>& ids, Membership inside);

} // namespace tarvex_ui::windows::map_editor::area_list
