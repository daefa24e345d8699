#pragma once

#include "account/client/cloud_api_client.hpp"
#include "map_keys/map_scopes.hpp"
#include "map_keys/room_key.hpp"
#include "pane_grid/state.hpp"
#include "window/window_id.hpp"
#include "windows/map_editor/mapper_handle.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The canvas's state; only the editor's own files see its definition.
namespace tarvex_mapview::view {
struct MapEditorViewState;
} // namespace tarvex_mapview::view

namespace tarvex_ui::windows::map_editor {

using tarvex_toolkit::window::WindowId;

/// The three panes of the editor.
enum class PaneKind { AreaList, Map, Inspector };

using EditorView = tarvex_mapview::view::MapEditorViewState;

/// A map editor window on one session's mapper. The map pane shows the editor's canvas; the
/// area list and inspectors come later; the frame (notices, sign-in banner, panes, dialog
/// overlay) is the shell's.
struct State {
    WindowId id{};
    SharedMapperHandle mapper;
    tarvex_cloud::account::client::CloudAccountHandle cloud;
    std::string server_name;
    tarvex_records::map_keys::MapScopes map_scopes;
    tarvex_toolkit::pane_grid::State<PaneKind> panes;
    bool signin_banner_dismissed = false;
    /// Set while the "copying not allowed" notice shows.
    bool copy_denied = false;
    /// The title of the open dialog, if one is open.
    std::optional<std::string> dialog;
    /// The last location the sessions reported.
    std::optional<std::int32_t> room_number;
    std::optional<AreaId> area;
    /// The room under the cursor on the canvas.
    std::optional<tarvex_records::map_keys::RoomKey> hovered_room;
    /// What the canvas shows and what is selected on it; shared with the canvas's program.
    /// None: the map pane shows no canvas.
    std::shared_ptr<EditorView> view;
};

/// What a map editor opens with.
struct Opening {
    WindowId id{};
    SharedMapperHandle mapper;
    tarvex_cloud::account::client::CloudAccountHandle cloud;
    std::string server_name;
    tarvex_records::map_keys::MapScopes map_scopes;
    /// The user closed the sign-in banner of this version of the program.
    bool signin_banner_dismissed = false;
};

/// A new editor with the starting panes and a canvas on the mapper's maps, showing no area,
/// notice or dialog.
[[nodiscard]] State make_state(Opening opening);

/// The canvas's state for an editor on `mapper`'s maps, showing no area yet.
[[nodiscard]] std::shared_ptr<EditorView> editor_view_for(const SharedMapperHandle& mapper);

/// The pane grid a new editor starts with: area list, map and inspector side by side.
[[nodiscard]] tarvex_toolkit::pane_grid::State<PaneKind> initial_panes();

} // namespace tarvex_ui::windows::map_editor
