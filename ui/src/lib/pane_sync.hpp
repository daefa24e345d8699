#pragma once

#include "lib/app.hpp"
#include "pane_grid/layout.hpp"

#include <span>

namespace tarvex_ui::lib {

/// Keeping the main windows' pane layouts in line with the sessions, and moving panes
/// between windows. Operations of the update that other handlers share.

/// Removes the session's record; logs "Closed session <id>" when one existed and brings the
/// layouts in line.
[[nodiscard]] AppTask close_session(AppState& state, SessionId session);
/// Drops from every main window's layout the panes of sessions that have no record.
[[nodiscard]] AppTask sync_pane_layouts(AppState& state, std::span<const SessionId> sessions);
/// Shows a session's pane in a main window: the one showing `reference`, else the one
/// showing the session's main pane, else the first.
void show_session_pane(AppState& state, SessionId session, PaneId pane, PaneId reference);
[[nodiscard]] AppTask remove_session_pane(AppState& state, SessionId session, PaneId pane);

/// A pane of `source`'s grid was picked up.
[[nodiscard]] AppTask pane_drag_started(AppState& state, WindowId source,
                                        tarvex_toolkit::pane_grid::PaneId grid_pane,
                                        SessionPaneId pane);
/// The picked pane was dropped inside `source`'s own grid.
[[nodiscard]] AppTask pane_dropped(AppState& state, WindowId source);
/// The picked pane was let go over no target of `source`'s grid.
[[nodiscard]] AppTask pane_drag_canceled(AppState& state, WindowId source,
                                         tarvex_toolkit::pane_grid::PaneId grid_pane);

} // namespace tarvex_ui::lib
