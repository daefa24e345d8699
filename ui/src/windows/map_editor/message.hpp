#pragma once

#include "mapper/published_snapshot.hpp"
#include "pane_grid/state.hpp"
#include "view/map_item.hpp"
#include "window/window_id.hpp"
#include "windows/box.hpp"
#include "windows/map_editor/area_list/message.hpp"
#include "windows/map_editor/canvas/message.hpp"
#include "windows/map_editor/dialogs/message.hpp"
#include "windows/map_editor/ids.hpp"
#include "windows/map_editor/inspector/message.hpp"
#include "windows/map_editor/request.hpp"
#include "windows/map_editor/secrets/message.hpp"
#include "windows/map_editor/servers/message.hpp"
#include "windows/map_editor/sync_counts.hpp"
#include "windows/wrapped.hpp"

#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

// The window's messages are its sections' (each in the section's own `message.hpp`, handled
// by the section's own update) and the few that concern the whole window.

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
struct PaneResized {
    tarvex_toolkit::pane_grid::SplitId split{};
    double ratio = 0.5;
};
/// The current map location of a session.
struct CurrentLocation {
    std::optional<std::int32_t> room_number;
    AreaId area;
};
/// A key no widget took, in window `window`; every editor hears it, only that one acts.
struct Shortcut {
    WindowId window{};
    CanvasAction action;
};
/// The window's beat, every half second.
struct Tick {
    std::chrono::steady_clock::time_point at{};
    /// The mapper's sync queue at the beat (a write storage refused counts as failed); none
    /// for an editor without a mapper.
    std::optional<SyncCounts> sync{};
    /// The sync engine's count of areas it put in or took out, at the beat; none for an editor
    /// without a mapper.
    std::optional<std::uint64_t> sync_generation{};
};

/// The mapper announced a new snapshot (a write of the session, the sync, another window).
struct SnapshotPublished {
    tarvex_maps::mapper::PublishedSnapshot published;
};

struct Canvas : Wrapped<canvas::CanvasMessage> {
    using Wrapped::Wrapped;
};
/// A field of the inspector.
struct Inspector : Wrapped<inspector::InspectorMessage> {
    using Wrapped::Wrapped;
};
struct AreaList : Wrapped<area_list::AreaListMessage> {
    using Wrapped::Wrapped;
};
struct Dialogs : Wrapped<dialogs::DialogMessage> {
    using Wrapped::Wrapped;
};
struct Secrets : Wrapped<secrets::SecretsMessage> {
    using Wrapped::Wrapped;
};
struct Servers : Wrapped<servers::ServersMessage> {
    using Wrapped::Wrapped;
};

using Message =
    std::variant<SignInPressed, DismissSigninBanner, PaneResized, CurrentLocation, Shortcut, Tick,
                 SnapshotPublished, Canvas, Inspector, AreaList, Dialogs, Secrets, Servers>;

/// The window's message under a name of its own, which the application's box of it declares
/// ahead.
struct Envelope {
    Message message;
};

/// `message` boxed, for a send from outside the window.
[[nodiscard]] Box<Envelope> boxed(Message message);

} // namespace tarvex_ui::windows::map_editor

TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::map_editor::canvas::CanvasMessage);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::map_editor::inspector::InspectorMessage);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::map_editor::area_list::AreaListMessage);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::map_editor::dialogs::DialogMessage);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::map_editor::secrets::SecretsMessage);
TARVEX_WRAPPED_COMPILED_APART(tarvex_ui::windows::map_editor::servers::ServersMessage);
