#pragma once

#include "lists/row_list.hpp"
#include "map/atlas.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"
#include "windows/map_editor/area_list/message.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list {

/// The inline rename of a map row: the map and the text typed so far.
struct AreaRename {
    AreaId area;
    std::string text;
};

/// The inline rename of a folder row.
struct AtlasRename {
    AtlasId atlas;
    std::string text;
};

/// The editor's first folder listing and area listing, as far as they have come. Taken one
/// without the other, a map in a folder would first show loose, or a folder row not at all.
struct FirstListings {
    /// Signed out, no area listing is made: the folders alone are awaited.
    bool areas_awaited = false;
    std::optional<AtlasListLoaded> folders{};
    std::optional<AreaListLoaded> areas{};
};

/// What the area list pane keeps between passes.
struct AreaListState {
    /// The folders as last listed; the list shows one folder row each.
    std::vector<tarvex_cloud::map::AtlasListItem> folders;
    /// Folders of the cloud tier, as last listed: they always show on this server.
    std::set<AtlasId> cloud_atlas_ids;
    std::set<AreaListSectionKey> collapsed;
    /// With a server name: every folder under its placement, not only this server's.
    bool show_all_atlases = false;
    std::optional<AreaRename> rename;
    std::optional<AtlasRename> folder_rename;
    /// The sync generations of the folder listing and of the area list last applied: an answer
    /// to an older fetch is stale and dropped.
    std::uint64_t folders_generation = 0;
    std::uint64_t areas_generation = 0;
    /// Set from the first listing's start until both of its answers have come; the list
    /// shows no rows meanwhile.
    std::optional<FirstListings> first_listings;
    /// Where the list is scrolled, and the width it was last laid out at (0 before), which
    /// the heights of the rows that wrap follow.
    tarvex_toolkit::lists::ListScroll scroll{};
    float width = 0;
};

} // namespace tarvex_ui::windows::map_editor::area_list
