#pragma once

#include "cloud_api/cloud_error.hpp"
#include "lists/row_list.hpp"
#include "map/atlas.hpp"
#include "mapper/published_snapshot.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"
#include "windows/map_editor/area_list/area_write.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// What the area list and its folders report: the maps to show and switch on or off, the
// groups, the renames and deletions (and the writes' answers), the new-map, new-folder and move
// dialogs, and the listings the tasks bring.
namespace tarvex_ui::windows::map_editor::area_list {

/// An area of the list, to show.
struct SelectArea {
    AreaId area;
};
/// Switch the area on or off for finding the player.
struct ToggleAreaActive {
    AreaId area;
};
/// Make the area the only active one of its copies.
struct UseOnlyArea {
    AreaId area;
};
/// A folder or loose list of the area list collapsed or opened.
struct ToggleGroup {
    AreaListSectionKey key;
};
/// The area list places every folder by server, or shows only this server's.
struct SetShowAllAtlases {
    enum class Shown { ThisServer, All };
    Shown shown = Shown::ThisServer;
};
/// The rename of a map in its row.
struct StartRenameArea {
    AreaId area;
};
struct RenameAreaInputChanged {
    std::string text;
};
struct CommitRenameArea {};
/// The delete button of a map's row: asks first.
struct RequestDeleteArea {
    AreaId area;
};
struct ConfirmDeleteArea {};
/// The folders of the mapper's storage, as a task listed them, or the failure's text.
struct AtlasListLoaded {
    std::optional<std::vector<tarvex_cloud::map::AtlasListItem>> folders;
    std::set<AtlasId> cloud_atlas_ids{};
    std::string error{};
    /// The failure only says the user is not signed in (or not verified): nothing to report.
    bool signed_out = false;
    /// The sync engine's count of refetches when the listing started.
    std::uint64_t generation = 0;
};
/// The grants the user received and the cloud's area list, each as fetched or its failure.
struct AreaListLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::ShareGrantRow>>
        shares;
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::map::Area>> areas;
    /// The sync engine's count of refetches when the fetch started.
    std::uint64_t generation = 0;
};

/// The new-map dialog, for a map outside folders or inside one.
struct OpenNewArea {};
struct OpenNewAreaInAtlas {
    AtlasId atlas;
};
struct NewAreaNameChanged {
    std::string text;
};
struct CreateArea {};
/// The map the storage made, or the text of its refusal.
struct AreaCreated {
    std::expected<AreaId, std::string> result;
    /// The maps once the new one is in them.
    tarvex_maps::mapper::PublishedSnapshot after;
};
struct OpenNewAtlas {};
struct NewAtlasNameChanged {
    std::string text;
};
/// The new folder's place: this device only, or the cloud.
struct SetNewAtlasLocal {
    bool local = true;
};
struct CreateAtlas {};
struct AtlasCreated {
    std::expected<AtlasId, std::string> result;
};
/// The rename of a folder in its row.
struct StartRenameAtlas {
    AtlasId atlas;
};
struct RenameAtlasInputChanged {
    std::string text;
};
struct CommitRenameAtlas {};
/// The storage's answer to a rename or a deletion of a folder: the refusal's text, if any.
struct AtlasRenamed {
    std::optional<std::string> error;
};
struct RequestDeleteAtlas {
    AtlasId atlas;
};
struct ConfirmDeleteAtlas {};
struct AtlasDeleted {
    std::optional<std::string> error;
};
/// The folders a map may move into.
struct OpenMoveArea {
    AreaId area;
};
/// The map into the folder, or out of any folder for none.
struct MoveArea {
    std::optional<AtlasId> atlas;
    AreaId area;
};

/// The list was scrolled or resized, or its scroll bar used.
struct AreaListScrolled {
    tarvex_toolkit::lists::ListEvent event;
};

using AreaListMessage =
    std::variant<SelectArea, ToggleAreaActive, UseOnlyArea, ToggleGroup, SetShowAllAtlases,
                 StartRenameArea, RenameAreaInputChanged, CommitRenameArea, RequestDeleteArea,
                 ConfirmDeleteArea, AreasWritten, AtlasListLoaded, AreaListLoaded, OpenNewArea,
                 OpenNewAreaInAtlas, NewAreaNameChanged, CreateArea, AreaCreated, OpenNewAtlas,
                 NewAtlasNameChanged, SetNewAtlasLocal, CreateAtlas, AtlasCreated, StartRenameAtlas,
                 RenameAtlasInputChanged, CommitRenameAtlas, AtlasRenamed, RequestDeleteAtlas,
                 ConfirmDeleteAtlas, AtlasDeleted, OpenMoveArea, MoveArea, AreaListScrolled>;

} // namespace tarvex_ui::windows::map_editor::area_list
