#pragma once

#include "map/atlas.hpp"
#include "map_keys/map_scopes.hpp"
#include "shares/records/secret_entity.hpp"
#include "windows/map_editor/dialogs/sharing_state.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The servers a map or folder shows on, each checked box taking effect at once.
struct ServerScopesDialog {
    /// The map's or folder's name; empty when unknown.
    std::string name;
    /// The user's server folders, in the listing's order.
    std::vector<std::string> servers{};
    std::set<std::string> shown_on{};
    tarvex_records::map_keys::ScopeTarget target{};
};

/// The question before a map and its rooms are deleted.
struct DeleteAreaDialog {
    std::string area_name;
    std::uint64_t room_count = 0;
    tarvex_records::settings::AreaId area_id;
};

using tarvex_cloud::map::AtlasId;

/// The name of a new map, and the folder it goes into.
struct NewAreaDialog {
    std::string name;
    /// Why the last try failed.
    std::optional<std::string> error{};
    std::optional<AtlasId> folder{};
};

/// The name of a new folder and where it is kept.
struct NewFolderDialog {
    std::string name{};
    std::optional<std::string> error{};
    /// On this device only; always so for a user who is not signed in.
    bool save_local = true;
    /// The user was signed in when the dialog opened: the cloud may keep the folder.
    bool cloud_available = false;
};

/// The question before a folder is deleted; its maps become loose maps.
struct DeleteFolderDialog {
    std::string folder_name;
    std::uint64_t map_count = 0;
    AtlasId folder_id;
};

/// The folders a map may move into: those of its own tier, by name.
struct MoveToFolderDialog {
    std::string area_name;
    std::vector<std::pair<AtlasId, std::string>> folders;
    tarvex_records::settings::AreaId area_id;
    std::optional<AtlasId> current_folder;
};

/// The copy of a map into the user's own maps; for an own map, a second copy (`duplicate`).
struct CopyMapDialog {
    std::string source_name;
    /// The copy's name as typed.
    std::string name;
    std::optional<std::string> error;
    /// What a whole folder's copy did.
    std::optional<std::string> notice;
    tarvex_records::settings::AreaId source;
    /// The shared map's folder, whose whole copy is offered instead.
    std::optional<AtlasId> atlas;
    /// A copy is on its way: one at a time.
    bool busy = false;
    bool duplicate = false;
};

/// The parts of an area marked secret, to look at or unmark.
struct SecretsDialog {
    /// None while the list loads.
    std::optional<std::vector<tarvex_cloud::shares::records::SecretEntity>> secrets;
    std::optional<std::string> error;
    tarvex_records::settings::AreaId area_id;
};

/// The one dialog a map editor shows over its frame.
using MapEditorModal =
    std::variant<ServerScopesDialog, DeleteAreaDialog, NewAreaDialog, NewFolderDialog,
                 DeleteFolderDialog, MoveToFolderDialog, TransferDialog, FolderShareDialog,
                 CopyMapDialog, SecretsDialog, AreaShareDialog>;

} // namespace tarvex_ui::windows::map_editor::dialogs
