#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "map_keys/map_scopes.hpp"
#include "mapper/published_snapshot.hpp"
#include "pane_grid/state.hpp"
#include "server_config/server_config.hpp"
#include "view/map_item.hpp"
#include "window/window_id.hpp"
#include "windows/map_editor/area_list/copy_links.hpp"
#include "windows/map_editor/area_list/received_shares.hpp"
#include "windows/map_editor/area_list/state.hpp"
#include "windows/map_editor/commands/clipboard.hpp"
#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/dialogs/state.hpp"
#include "windows/map_editor/ids.hpp"
#include "windows/map_editor/inspector/state.hpp"
#include "windows/map_editor/sync_counts.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The canvas's state; only the editor's own files see its definition.
namespace tarvex_mapview::view {
struct MapEditorViewState;
} // namespace tarvex_mapview::view

namespace tarvex_ui::windows::map_editor {

using tarvex_toolkit::window::WindowId;

/// The three panes of the editor.
enum class PaneKind { AreaList, Map, Inspector };

using EditorView = tarvex_mapview::view::MapEditorViewState;

class SecretMarksClient;
struct PaneCache;

/// The "copying not allowed" notice: shown from a refused copy until five seconds after the
/// first tick that saw it.
struct CopyRefusal {
    std::optional<std::chrono::steady_clock::time_point> seen_at;
};

/// An edit the map refused: what the user is told, shown from the refusal until five seconds
/// after the first tick that saw it.
struct WriteRefusal {
    std::string text;
    std::optional<std::chrono::steady_clock::time_point> seen_at;
};

/// What the selection was before a run that may still be refused, given back if it is.
struct AwaitedSelection {
    std::uint64_t command_id = 0;
    std::vector<tarvex_mapview::view::MapItem> selection;
    std::optional<std::uint64_t> pending_selection_command;
};

/// A map editor window on one session's mapper: the canvas of the shown area, the history of
/// its edits and the window's dialog.
struct State {
    WindowId id{};
    SharedMapperHandle mapper;
    /// The mapper the window's tasks run on; none for an editor without one. The update only
    /// hands it to tasks and the subscription: what it shows comes from `published`.
    std::shared_ptr<tarvex_maps::mapper::Mapper> maps;
    /// The maps as the window last heard of them (from its own runs and the mapper's
    /// announcements), with the stores that hold them: what the update and the views read,
    /// never the live mapper. The canvas's `view` holds the same snapshot.
    tarvex_maps::mapper::PublishedSnapshot published;
    tarvex_cloud::account::client::CloudAccountHandle cloud;
    /// The account as the application last told the window of it: the update and the views
    /// read this, never `cloud`'s cell.
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account;
    /// Stores the secret flags of properties that commands restore; none: kept in memory only.
    std::shared_ptr<SecretMarksClient> secret_marks;
    std::string server_name;
    /// Where the server folders are listed; none when the home is unknown.
    std::optional<std::filesystem::path> home;
    tarvex_records::map_keys::MapScopes map_scopes;
    tarvex_toolkit::pane_grid::State<PaneKind> panes;
    bool signin_banner_dismissed = false;
    std::optional<CopyRefusal> copy_refused;
    std::optional<WriteRefusal> write_refused;
    std::optional<dialogs::MapEditorModal> dialog;
    /// What the canvas shows and what is selected on it; shared with the canvas's program.
    /// None: the map pane shows no canvas.
    std::shared_ptr<EditorView> view;
    commands::EditHistory history;
    inspector::InspectorState inspector;
    inspector::AreaCatalogue catalogue;
    /// The shown area's revision when the inspector was last loaded: the tick loads it again
    /// when the area changed from outside.
    std::optional<std::int64_t> inspector_area_rev;
    /// The command whose created labels and shapes join the selection when their ids come.
    std::optional<std::uint64_t> pending_selection_command;
    std::optional<AwaitedSelection> awaited_selection;
    /// Pastes into the clipboard's own area since the last copy: the offset of the next one.
    std::uint32_t paste_count = 0;
    /// The clipboard of every map editor window.
    commands::SharedClipboard clipboard;
    /// The last listing of the server folders.
    std::vector<tarvex_records::server_config::ServerEntry> servers;
    /// The cloud area list's family tokens, which tie copies of one map together.
    FamilyTokens area_family_tokens;
    /// Who passed the shared maps on, as last fetched; none before the first fetch.
    std::optional<ReceivedShareIndex> received_shares;
    area_list::AreaListState area_list;
    /// The sync queue as the last beat found it: the toolbar's chip shows it, failed writes
    /// among it.
    SyncCounts sync;
    /// The sync engine's count of refetches when the tick last looked.
    std::optional<std::uint64_t> sync_generation_seen;
    /// A map the cloud made (a copy) that shows once the snapshot holds it.
    std::optional<AreaId> pending_area;
    /// Counts the messages that changed or may have changed what both side panes show.
    std::uint64_t panes_revision = 0;
    /// Counts the changes that show in the inspector only (the room under the pointer).
    std::uint64_t inspector_revision = 0;
    /// The side panes as last built, handed back while their inputs stay.
    std::shared_ptr<PaneCache> pane_cache;
};

/// What a map editor opens with.
struct Opening {
    WindowId id{};
    SharedMapperHandle mapper{};
    tarvex_cloud::account::client::CloudAccountHandle cloud{};
    std::string server_name{};
    tarvex_records::map_keys::MapScopes map_scopes{};
    /// The user closed the sign-in banner of this version of the program.
    bool signin_banner_dismissed = false;
    /// The application's clipboard; a window of its own when none.
    commands::SharedClipboard clipboard{};
    std::shared_ptr<SecretMarksClient> secret_marks{};
    std::optional<std::filesystem::path> home{};
};

/// A new editor with the starting panes and a canvas on the mapper's maps showing the default
/// area (an own map first, never a session map), no notice or dialog.
[[nodiscard]] State make_state(Opening opening);

/// The pane grid a new editor starts with: area list, map and inspector side by side.
[[nodiscard]] tarvex_toolkit::pane_grid::State<PaneKind> initial_panes();

/// The mapper the editor's tasks run on; null without one.
[[nodiscard]] const std::shared_ptr<tarvex_maps::mapper::Mapper>& editor_maps(const State& state);

/// The maps the editor shows; null before any were heard of (an editor without a mapper).
[[nodiscard]] const tarvex_maps::model::SharedSnapshot& editor_snapshot(const State& state);
/// Which store holds the maps the editor shows, as last heard with them.
[[nodiscard]] const tarvex_maps::mapper::MapStores& editor_stores(const State& state);
/// The user has not switched `area` off, as the shown maps have it.
[[nodiscard]] bool editor_area_active(const State& state, const AreaId& area);
/// The editor and its canvas show `published` from now on, unless what they show is as new
/// already (an announcement that arrives after a run's answer holding a later publish).
void take_published(State& state, tarvex_maps::mapper::PublishedSnapshot published);

/// The access of the shown area: none when no area is shown or the snapshot lacks it; every
/// right for an area without an access record (an own map).
[[nodiscard]] std::optional<tarvex_cloud::map::AreaAccess> active_area_access(const State& state);
/// The shown area may be edited.
[[nodiscard]] bool shown_area_editable(const State& state);

/// The shown area's revision now; none when no area shows or the snapshot lacks it.
[[nodiscard]] std::optional<std::int64_t> shown_area_revision(const State& state);

} // namespace tarvex_ui::windows::map_editor
