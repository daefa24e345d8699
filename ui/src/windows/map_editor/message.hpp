#pragma once

#include "app/window_update.hpp"
#include "cloud_account/account.hpp"
#include "element/element.hpp"
#include "models/map_scopes.hpp"
#include "models/room_key.hpp"
#include "pane_grid/state.hpp"
#include "subscription/subscription.hpp"
#include "window/window_id.hpp"
#include "windows/map_editor/mapper_handle.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// The canvas's state and messages; only the editor's own files see their definitions.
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
    cloud_account::CloudAccountHandle cloud;
    std::string server_name;
    tarvex_core::models::MapScopes map_scopes;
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
    std::optional<tarvex_core::models::RoomKey> hovered_room;
    /// What the canvas shows and what is selected on it; shared with the canvas's program.
    /// None: the map pane shows no canvas.
    std::shared_ptr<EditorView> view;
};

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
/// A label or shape made on the canvas in `area` has its id; none when storage refused it.
struct ItemCreated {
    AreaId area;
    std::optional<MapObjectId> id;
    bool shape = false;
};

using Message = std::variant<SignInPressed, DismissSigninBanner, CloseDialog, PaneResized,
                             CurrentLocation, MapView, ItemCreated>;

namespace request {
struct OpenAccountSettings {};
struct SetDisabledAreas {
    std::set<AreaId> areas;
};
struct ChangeMapScopes {
    std::vector<tarvex_core::models::MapScopeChange> changes;
};
/// The user closed the sign-in banner; the settings remember it.
struct DismissSigninBanner {};
} // namespace request

using Request = std::variant<request::OpenAccountSettings, request::SetDisabledAreas,
                             request::ChangeMapScopes, request::DismissSigninBanner>;

using Update = app::WindowUpdate<Message, Request>;

/// The canvas's state for an editor on `mapper`'s maps, showing no area yet.
[[nodiscard]] std::shared_ptr<EditorView> editor_view_for(const SharedMapperHandle& mapper);

/// The pane grid a new editor starts with: area list, map and inspector side by side.
[[nodiscard]] tarvex_toolkit::pane_grid::State<PaneKind> initial_panes();

[[nodiscard]] Update map_editor_update(State& state, Message message);

[[nodiscard]] tarvex_toolkit::element::Element<Message> map_editor_toolbar_view(const State& state);
[[nodiscard]] tarvex_toolkit::element::Element<Message> area_list_view(const State& state);
[[nodiscard]] tarvex_toolkit::element::Element<Message> map_view(const State& state);
[[nodiscard]] tarvex_toolkit::element::Element<Message> area_inspector_view(const State& state);
[[nodiscard]] tarvex_toolkit::element::Element<Message> dialog_view(const State& state);

[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
map_editor_subscription(const State& state);

} // namespace tarvex_ui::windows::map_editor
