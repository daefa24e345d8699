#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "map_keys/map_scopes.hpp"
#include "pane_grid/state.hpp"
#include "server_config/server_config.hpp"
#include "shares/records/secret_entity.hpp"
#include "view/map_item.hpp"
#include "window/window_id.hpp"
#include "windows/box.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"
#include "windows/map_editor/commands/command_run.hpp"
#include "windows/map_editor/dialogs/sharing_state.hpp"
#include "windows/map_editor/inspector/message.hpp"
#include "windows/map_editor/mapper_handle.hpp"
#include "windows/map_editor/request.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor {

using tarvex_mapview::view::MapTool;
using tarvex_records::map_keys::ScopeTarget;
using tarvex_toolkit::window::WindowId;

/// What a key of the canvas, or a toolbar button standing for one, asks for.
namespace canvas_action {
struct DeleteSelection {};
/// One map unit a press.
struct Nudge {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};
struct Undo {};
struct Redo {};
struct Copy {};
struct Cut {};
struct Paste {};
struct Escape {};
struct LevelUp {};
struct LevelDown {};
struct MoveSelectionUp {};
struct MoveSelectionDown {};
} // namespace canvas_action

using CanvasAction =
    std::variant<canvas_action::DeleteSelection, canvas_action::Nudge, canvas_action::Undo,
                 canvas_action::Redo, canvas_action::Copy, canvas_action::Cut, canvas_action::Paste,
                 canvas_action::Escape, canvas_action::LevelUp, canvas_action::LevelDown,
                 canvas_action::MoveSelectionUp, canvas_action::MoveSelectionDown>;

struct SignInPressed {};
struct DismissSigninBanner {};
struct CloseDialog {};
struct PaneResized {
    tarvex_toolkit::pane_grid::SplitId split{};
    double ratio = 0.5;
};
/// The current map location of a session.
struct CurrentLocation {
    std::optional<std::int32_t> room_number;
    AreaId area;
};

struct MapCanvasMessage;
/// A message of the map canvas (shared: messages are copied into every handler).
struct MapView {
    std::shared_ptr<const MapCanvasMessage> message;
};
/// An area of the list, to show.
struct SelectArea {
    AreaId area;
};
struct SetTool {
    MapTool tool = MapTool::Select;
};
// The toolbar's buttons for the level and the history.
struct LevelUp {};
struct LevelDown {};
struct Undo {};
struct Redo {};
/// A key no widget took, in window `window`; every editor hears it, only that one acts.
struct Shortcut {
    WindowId window{};
    CanvasAction action;
};
/// The window's beat, every half second.
struct Tick {
    std::chrono::steady_clock::time_point at{};
};
/// A field of the inspector.
struct Inspector {
    inspector::InspectorMessage message;
};
/// Wake the cloud sync now.
struct SyncNow {};
/// The sync engine was woken; nothing more to do.
struct SyncWoken {};
/// Switch the area on or off for finding the player.
struct ToggleAreaActive {
    AreaId area;
};
/// Make the area the only active one of its copies.
struct UseOnlyArea {
    AreaId area;
};
/// Open the dialog of the servers a map or folder shows on.
struct OpenServers {
    ScopeTarget target;
};
/// A server of the open servers dialog checked or unchecked.
struct ToggleServer {
    std::string server;
    bool checked = false;
};
/// The application's map scopes after a change of any window.
struct MapScopesChanged {
    tarvex_records::map_keys::MapScopes scopes;
};
/// The server folders of the home, as a task listed them.
struct ServersListed {
    std::vector<tarvex_records::server_config::ServerEntry> servers;
};
/// The cloud's answer to storing the secret flags a command set.
struct SecretMarksStored {
    tarvex_maps::mapper::SecretMarks marks;
    /// The failure's text; none when stored.
    std::optional<std::string> error;
};

/// A folder or loose list of the area list collapsed or opened.
struct ToggleGroup {
    area_list::AreaListSectionKey key;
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
};

/// The grants the user received and the cloud's area list, each as fetched or its failure.
struct AreaListLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::ShareGrantRow>>
        shares;
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::map::Area>> areas;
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

/// The messages of the dialog that offers a map's or folder's ownership to a friend.
namespace transfer {
struct FriendsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<dialogs::FriendView>> friends;
};
struct FilterChanged {
    std::string text;
};
struct ChooseFriend {
    dialogs::UserId user;
};
struct SendOffer {};
struct OfferSent {
    tarvex_cloud::cloud_api::CloudResult<void> result;
};
struct AutoClose {};
} // namespace transfer
using TransferMessage =
    std::variant<transfer::FriendsLoaded, transfer::FilterChanged, transfer::ChooseFriend,
                 transfer::SendOffer, transfer::OfferSent, transfer::AutoClose>;

/// The messages of the dialog that shares a whole folder.
namespace folder_share {
struct FriendsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<dialogs::FriendView>> friends;
};
struct GrantsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::ShareGrantRow>>
        grants;
};
struct FilterChanged {
    std::string text;
};
struct ToggleRecipient {
    dialogs::UserId user;
    bool ticked = false;
};
struct SetFlag {
    dialogs::ShareFlag flag = dialogs::ShareFlag::CanEdit;
    bool ticked = false;
};
struct ToggleServer {
    std::string host;
    bool ticked = false;
};
struct Share {};
struct Shared {
    std::vector<dialogs::ShareResult> results;
};
struct AutoClose {};
struct Revoke {
    dialogs::UserId grant;
};
struct CancelRevoke {};
struct ConfirmRevoke {};
struct Revoked {
    tarvex_cloud::cloud_api::CloudResult<void> result;
};
} // namespace folder_share
using FolderShareMessage =
    std::variant<folder_share::FriendsLoaded, folder_share::GrantsLoaded,
                 folder_share::FilterChanged, folder_share::ToggleRecipient, folder_share::SetFlag,
                 folder_share::ToggleServer, folder_share::Share, folder_share::Shared,
                 folder_share::AutoClose, folder_share::Revoke, folder_share::CancelRevoke,
                 folder_share::ConfirmRevoke, folder_share::Revoked>;

/// The messages of the dialog that shares one map.
namespace area_share {
struct FriendsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<dialogs::FriendView>> friends;
};
struct SecretsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::SecretEntity>>
        secrets;
};
struct GrantsLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::vector<tarvex_cloud::shares::records::GrantTreeNode>>
        grants;
};
/// The scope: the whole atlas, or this map only.
struct SetAtlasWide {
    bool atlas_wide = false;
};
struct FilterChanged {
    std::string text;
};
struct ToggleRecipient {
    dialogs::UserId user;
    bool ticked = false;
};
struct SetFlag {
    dialogs::ShareFlag flag = dialogs::ShareFlag::CanEdit;
    bool ticked = false;
};
struct ToggleServer {
    std::string host;
    bool ticked = false;
};
/// Leaves for the list of the map's secrets.
struct ReviewSecrets {};
struct Preview {};
/// The map as the audience sees it; none when it cannot see it at all.
struct PreviewLoaded {
    tarvex_cloud::cloud_api::CloudResult<std::optional<dialogs::AreaPreview>> preview;
};
struct Share {};
struct Shared {
    std::vector<dialogs::ShareResult> results;
};
struct AutoClose {};
/// The grant whose grantee the preview shows; the chosen one again clears the choice.
struct SelectPreviewGrant {
    dialogs::UserId grant;
};
struct EditFlags {
    dialogs::UserId grant;
};
struct SetEditFlag {
    dialogs::ShareFlag flag = dialogs::ShareFlag::CanEdit;
    bool ticked = false;
};
struct CancelEdit {};
struct SaveEdit {};
struct EditSaved {
    tarvex_cloud::cloud_api::CloudResult<void> result;
    dialogs::UserId grant;
};
struct Revoke {
    dialogs::UserId grant;
};
struct CancelRevoke {};
struct ConfirmRevoke {};
struct Revoked {
    tarvex_cloud::cloud_api::CloudResult<void> result;
    dialogs::UserId grant;
};
} // namespace area_share
using AreaShareMessage =
    std::variant<area_share::FriendsLoaded, area_share::SecretsLoaded, area_share::GrantsLoaded,
                 area_share::SetAtlasWide, area_share::FilterChanged, area_share::ToggleRecipient,
                 area_share::SetFlag, area_share::ToggleServer, area_share::ReviewSecrets,
                 area_share::Preview, area_share::PreviewLoaded, area_share::Share,
                 area_share::Shared, area_share::AutoClose, area_share::SelectPreviewGrant,
                 area_share::EditFlags, area_share::SetEditFlag, area_share::CancelEdit,
                 area_share::SaveEdit, area_share::EditSaved, area_share::Revoke,
                 area_share::CancelRevoke, area_share::ConfirmRevoke, area_share::Revoked>;

/// The transfer dialog for a map or for a folder of the list.
struct OpenTransferArea {
    AreaId area;
};
struct OpenTransferAtlas {
    AtlasId atlas;
};
struct Transfer {
    TransferMessage message;
};
/// The share dialog of a folder of the list.
struct OpenShareAtlas {
    AtlasId atlas;
};
struct ShareAtlas {
    FolderShareMessage message;
};
/// The share dialog of the shown map.
struct OpenAreaShare {};
struct AreaShare {
    AreaShareMessage message;
};

/// The copy dialog: a shared map into the user's own maps, or a second copy of an own map.
struct OpenCopyToMyMaps {};
struct OpenDuplicate {};
struct CopyNameChanged {
    std::string text;
};
struct CopySubmit {};
/// The whole folder of the shared map instead, every map the user may copy.
struct CopyWholeAtlas {};
/// The cloud's answer to a map's copy: the new map.
struct CopyFinished {
    tarvex_cloud::cloud_api::CloudResult<AreaId> result;
    bool duplicate = false;
};
struct AtlasCopyFinished {
    tarvex_cloud::cloud_api::CloudResult<tarvex_cloud::cloud_api::AtlasCopyReport> result;
};

/// The list of what the shown area keeps secret.
struct OpenSecrets {};
/// The secret parts of `area` as the cloud listed them, or the failure's text.
struct SecretsLoaded {
    AreaId area;
    std::expected<std::vector<tarvex_cloud::shares::records::SecretEntity>, std::string> result;
};
/// Closes the list and selects the part on the canvas.
struct RevealSecret {
    tarvex_cloud::shares::records::SecretEntity entity;
};
struct UnmarkSecret {
    tarvex_cloud::shares::records::SecretEntity entity;
};
/// The cloud's answer to an unmark made at once in memory: the failure's text, if any.
struct SecretUnmarked {
    tarvex_maps::mapper::SecretMarks marks;
    std::optional<std::string> error;
};

using Message = std::variant<
    SignInPressed, DismissSigninBanner, CloseDialog, PaneResized, CurrentLocation, MapView,
    commands::CreationResult, SelectArea, SetTool, LevelUp, LevelDown, Undo, Redo, Shortcut, Tick,
    Inspector, SyncNow, SyncWoken, ToggleAreaActive, UseOnlyArea, OpenServers, ToggleServer,
    MapScopesChanged, ServersListed, SecretMarksStored, ToggleGroup, SetShowAllAtlases,
    StartRenameArea, RenameAreaInputChanged, CommitRenameArea, RequestDeleteArea, ConfirmDeleteArea,
    AtlasListLoaded, OpenNewArea, OpenNewAreaInAtlas, NewAreaNameChanged, CreateArea, AreaCreated,
    OpenNewAtlas, NewAtlasNameChanged, SetNewAtlasLocal, CreateAtlas, AtlasCreated,
    StartRenameAtlas, RenameAtlasInputChanged, CommitRenameAtlas, AtlasRenamed, RequestDeleteAtlas,
    ConfirmDeleteAtlas, AtlasDeleted, OpenMoveArea, MoveArea, OpenTransferArea, OpenTransferAtlas,
    Transfer, OpenShareAtlas, ShareAtlas, OpenAreaShare, AreaShare, AreaListLoaded,
    OpenCopyToMyMaps, OpenDuplicate, CopyNameChanged, CopySubmit, CopyWholeAtlas, CopyFinished,
    AtlasCopyFinished, OpenSecrets, SecretsLoaded, RevealSecret, UnmarkSecret, SecretUnmarked>;

/// The window's message under a name of its own, which the application's box of it declares
/// ahead.
struct Envelope {
    Message message;
};

/// `message` boxed, for a send from outside the window.
[[nodiscard]] Box<Envelope> boxed(Message message);

} // namespace tarvex_ui::windows::map_editor
