#pragma once

#include "map_keys/map_scopes.hpp"
#include "pane_grid/state.hpp"
#include "server_config/server_config.hpp"
#include "view/map_item.hpp"
#include "window/window_id.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"
#include "windows/map_editor/commands/command_run.hpp"
#include "windows/map_editor/inspector/message.hpp"
#include "windows/map_editor/mapper_handle.hpp"

#include <chrono>
#include <cstdint>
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
    std::set<AtlasId> cloud_atlas_ids;
    std::string error;
    /// The failure only says the user is not signed in (or not verified): nothing to report.
    bool signed_out = false;
};

using Message =
    std::variant<SignInPressed, DismissSigninBanner, CloseDialog, PaneResized, CurrentLocation,
                 MapView, commands::CreationResult, SelectArea, SetTool, LevelUp, LevelDown, Undo,
                 Redo, Shortcut, Tick, Inspector, SyncNow, SyncWoken, ToggleAreaActive, UseOnlyArea,
                 OpenServers, ToggleServer, MapScopesChanged, ServersListed, SecretMarksStored,
                 ToggleGroup, SetShowAllAtlases, StartRenameArea, RenameAreaInputChanged,
                 CommitRenameArea, RequestDeleteArea, ConfirmDeleteArea, AtlasListLoaded>;

namespace request {
struct OpenAccountSettings {};
struct SetDisabledAreas {
    std::set<AreaId> areas;
};
struct ChangeMapScopes {
    std::vector<tarvex_records::map_keys::MapScopeChange> changes;
};
/// The user closed the sign-in banner; the settings remember it.
struct DismissSigninBanner {};
} // namespace request

using Request = std::variant<request::OpenAccountSettings, request::SetDisabledAreas,
                             request::ChangeMapScopes, request::DismissSigninBanner>;

} // namespace tarvex_ui::windows::map_editor
