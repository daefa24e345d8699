/*
 * Edits the main windows' pane layouts as sessions close and as panes are added, removed or
 * dragged. Everything works on the AppState passed in: the session records, the windows with their
 * layouts, and a single drag record. Closing a session removes its record first, then lets the
 * layout sync drop the panes left without one. A drag is recorded at pickup and ended by a drop or
 * a cancel.
 */
#include "lib/pane_sync.hpp"

#include "logging/log.hpp"
#include "window/operations.hpp"

#include <algorithm>

namespace tarvex_ui::lib {
namespace {

namespace logging = tarvex_platform::logging;
namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
namespace tarvex_window = windows::tarvex_window;
using pane_layout::PaneColumn;
using pane_layout::PaneNode;

constexpr logging::Target kLog{"tarvex_ui"};

bool shows(const tarvex_window::State& main, SessionPaneId leaf) {
    return std::ranges::any_of(
        main.layout.columns, [&](const PaneColumn& column) { return column.root.contains(leaf); });
}

} // namespace

AppTask close_session(AppState& state, SessionId session) {
    if (!session_store_remove(state.sessions, session)) return {};
    logging::info(kLog, "Closed session {}", session);
    const SessionId closed[] = {session};
    // The sync leaves sessions that still have a record alone, so the removal above has to come
    // first.
    return sync_pane_layouts(state, closed);
}

AppTask sync_pane_layouts(AppState& state, std::span<const SessionId> sessions) {
    for (auto& [id, main] : state.main_windows) {
        for (const SessionPaneId& leaf : pane_layout::collect_leaves(main.layout.columns)) {
            if (std::ranges::find(sessions, leaf.session) == sessions.end()) continue;
            // Being listed is not enough: a listed session whose record still exists keeps its
            // panes.
            if (state.sessions.contains(leaf.session)) continue;
            (void)pane_layout::remove_pane_from_layout(main.layout, leaf);
        }
    }
    return {};
}

void show_session_pane(AppState& state, SessionId session, PaneId pane, PaneId reference) {
    tarvex_window::State* target = nullptr;
    // The wanted pane is the outer loop, so a later window showing the reference pane beats an
    // earlier one showing just the main pane.
    for (const SessionPaneId wanted :
         {SessionPaneId{session, reference},
          SessionPaneId{session, tarvex_core::session::runtime::kMainPaneId}}) {
        for (auto& [id, main] : state.main_windows) {
            if (shows(main, wanted)) {
                target = &main;
                break;
            }
        }
        if (target) break;
    }
    if (!target && !state.main_windows.empty()) target = &state.main_windows.begin()->second;
    // Nothing changes when there is no main window or the target already shows the pane.
    if (!target || shows(*target, SessionPaneId{session, pane})) return;
    pane_layout::PaneLayout& layout = target->layout;
    // Taken before the new column is added, so that column does not enter its own mean.
    const float weight = pane_layout::mean_column_weight(layout.columns);
    layout.columns.push_back(PaneColumn{PaneNode(SessionPaneId{session, pane}), weight});
    // The column went straight into the layout's list, so the grid has to be rebuilt afterwards.
    pane_layout::rebuild_pane_grid(layout);
}

AppTask remove_session_pane(AppState& state, SessionId session, PaneId pane) {
    for (auto& [id, main] : state.main_windows) {
        (void)pane_layout::remove_pane_from_layout(main.layout, SessionPaneId{session, pane});
    }
    return {};
}

AppTask pane_drag_started(AppState& state, WindowId source,
                          tarvex_toolkit::pane_grid::PaneId grid_pane, SessionPaneId pane) {
    state.pane_drag = PaneDrag{.source_window = source,
                               .source_handle = grid_pane.value,
                               .pane = pane,
                               .phase = PaneDragPhase::AwaitingCursor,
                               .cursor = {0, 0}};
    std::vector<AppTask> queries;
    for (const auto& [id, main] : state.main_windows) {
        // The answer arrives later as a position event for that window; an unknown position is
        // passed on as an empty optional.
        queries.push_back(window::position(id, [id](std::optional<Point> at) {
            return AppMessage(message::WindowEvent{id, window_event::Position{at}});
        }));
    }
    return task::batch(std::move(queries));
}

AppTask pane_dropped(AppState& state, WindowId source) {
    // The pane moved inside its own window; the drag is over.
    if (state.pane_drag.phase != PaneDragPhase::None && state.pane_drag.source_window == source) {
        logging::debug(kLog, "pane of session {} dropped in window {}",
                       state.pane_drag.pane.session, source.value);
    }
    // The other drag fields keep their last values, so check the phase before reading them.
    state.pane_drag.phase = PaneDragPhase::None;
    return {};
}

AppTask pane_drag_canceled(AppState& state, WindowId, tarvex_toolkit::pane_grid::PaneId) {
    state.pane_drag.phase = PaneDragPhase::None;
    return {};
}

} // namespace tarvex_ui::lib
