#pragma once

#include "app/app.hpp"
#include "pane_grid/events.hpp"
#include "pane_grid/layout.hpp"
#include "session/runtime/runtime_action.hpp"

#include <optional>
#include <span>

namespace tarvex_ui::app {

/// Keeping the main windows' pane layouts in step with the sessions, and moving panes
/// between windows. Operations of the update that other handlers share; each returns the
/// task the update runs: focus moves of windows whose active session changed and the closing
/// of windows left without panes. The last open main window always stays, even empty.

using GridPaneId = tarvex_toolkit::pane_grid::PaneId;
using tarvex_core::session::runtime::SplitDirection;

/// Removes the session's record; logs "Closed session <id>" when one existed and removes the
/// session's panes from every layout.
[[nodiscard]] AppTask close_session(AppState& state, SessionId session);
/// Removes every pane of `sessions` from every main window's layout; clears the pending drag
/// of such a pane and each window's previous session when it is one of them.
[[nodiscard]] AppTask sync_pane_layouts(AppState& state, std::span<const SessionId> sessions);
/// Places a pane split off `reference` in the main window showing `reference`, else the one
/// showing the session's main pane, else the first: beside `reference` in `direction`, taking
/// `size` logical pixels along the split when given and half otherwise; as a new last column
/// when neither pane is in that window. Nothing when the window shows the pane already.
void show_session_pane(AppState& state, SessionId session, PaneId pane, PaneId reference,
                       SplitDirection direction = SplitDirection::Right,
                       std::optional<float> size = std::nullopt);
/// Removes one pane from every main window's layout.
[[nodiscard]] AppTask remove_session_pane(AppState& state, SessionId session, PaneId pane);
/// Closes `windows` (in order) while more than one main window stays open; a window whose
/// close was asked for already counts as closed.
[[nodiscard]] AppTask close_empty_windows(AppState& state, std::span<const WindowId> windows);

/// A pane of `source`'s grid was picked up.
[[nodiscard]] AppTask pane_drag_started(AppState& state, WindowId source, GridPaneId grid_pane,
                                        SessionPaneId pane);
/// The picked pane was dropped inside `source`'s own grid.
[[nodiscard]] AppTask pane_dropped(AppState& state, WindowId source);
/// The picked pane was let go over nothing that took it, at `screen_position` (logical
/// pixels) when the toolkit knows it, else at the cursor last seen in `source`. Let go
/// outside `source`, it moves into the main window under that point, or into a new main
/// window opened there. Ends the drag in every case.
[[nodiscard]] AppTask pane_drag_canceled(AppState& state, WindowId source, GridPaneId grid_pane,
                                         std::optional<Point> screen_position = std::nullopt);
/// The grid of main window `target` received the dragged pane from another window's grid:
/// moves it there, beside the pane it was let go over. Ends the drag.
[[nodiscard]] AppTask pane_received(AppState& state, WindowId target,
                                    const tarvex_toolkit::pane_grid::Received& received);

/// `screen` in the window's own logical pixels when the window covers it; nothing when not,
/// or when its position is unknown. Screen points are in device pixels: (position + cursor)
/// times the scale factor.
[[nodiscard]] std::optional<Point> window_hit_test(const WindowGeometry& window, Point screen);
/// Moves the dragged pane from its window into `target`, split off the pane under `at` (in
/// the target's logical pixels; the part of `window_height` above the grid counts as its top
/// row). When it cannot be placed, the pane goes back where it was.
[[nodiscard]] AppTask transplant_pane(AppState& state, const PaneDrag& drag, WindowId target,
                                      Point at, float window_height);
/// Moves the dragged pane into a new main window sized after the pane, opened near `screen`
/// (device pixels) or where the desktop puts it.
[[nodiscard]] AppTask detach_pane_to_new_window(AppState& state, const PaneDrag& drag,
                                                std::optional<Point> screen);

} // namespace tarvex_ui::app
