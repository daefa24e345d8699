/*
 * Edits the pane columns of the main windows and carries a picked-up pane from one window to
 * another. Changes made directly to the columns are followed by a rebuild of the grid, while focus
 * moves and window closings come back as tasks for the update to run. A drag lives in the single
 * `state.pane_drag`; ending it, or removing its pane, only sets its phase back to None. A pane let
 * go outside its window goes to `transplant_pane` when another main window lies under the point
 * and to `detach_pane_to_new_window` otherwise. Both take the pane out of its source first and may
 * then ask for the emptied source window to be closed.
 */
#include "app/pane_sync.hpp"

#include "logging/log.hpp"
#include "pane_layout/pane_layout.hpp"
#include "window/operations.hpp"
#include "windows/main_window/window.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_ui::app {
namespace {

namespace logging = tarvex_platform::logging;
namespace pane_grid = tarvex_toolkit::pane_grid;
namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
namespace main_window = windows::main_window;
using pane_layout::PaneColumn;
using pane_layout::PaneLayout;
using pane_layout::PaneNode;
using pane_layout::SplitAxis;
using pane_layout::SplitOrder;
using pane_layout::SplitSize;
using tarvex_core::session::runtime::kMainPaneId;

constexpr logging::Target kLog{"tarvex_ui::app"};

// The pane grid's look in main windows, which the drop geometry must match.
constexpr float kGridSpacing = 4;
constexpr float kGridMinPaneSize = 50;
// A drag that ends this close to where it started was no drag.
constexpr float kMinDragDistance = 10;

// The returned function holds a reference to `state` and looks the session up at each call, so it
// must not outlive `state`. A session without a record yields nothing.
pane_layout::InputIdOf input_ids(const AppState& state) {
    return [&state](SessionId session) -> std::optional<std::string> {
        auto found = state.sessions.find(session);
        if (found == state.sessions.end()) return std::nullopt;
        return found->second.data.input.input_id;
    };
}

// Keeps the window's active session on one it shows; the focus move, run in that window.
AppTask refresh_active(AppState& state, WindowId id, PaneLayout& layout) {
    // The refresh itself runs here, on the layout as it stands, so the columns must be final
    // before the call; only the resulting command waits for the update to run it.
    return task::Command(pane_layout::refresh_active_session(layout, input_ids(state)))
        .in_window(id);
}

AppTask focus_session(WindowId id, SessionId session) {
    return task::done(window_message(id, main_window::focus_session(session)));
}

// Tries the columns in order and stops at the first split that succeeds, so at most one leaf is
// split. Only the columns change: the caller still has to rebuild the grid.
bool split_off(std::vector<PaneColumn>& columns, SessionPaneId target, SplitAxis axis,
               SplitOrder order, SplitSize size, SessionPaneId added) {
    return std::ranges::any_of(columns, [&](PaneColumn& column) {
        return pane_layout::pane_node_split(column.root, target, axis, order, size, added);
    });
}

void append_column(PaneLayout& layout, SessionPaneId pane) {
    // Read before the push, so the new column has no part in the weight it is given.
    const float weight = pane_layout::mean_column_weight(layout.columns);
    layout.columns.push_back(PaneColumn{PaneNode(pane), weight});
}

// The candidate windows for a drop: the focus order first, then the other windows with a
// known geometry, by id.
std::vector<WindowId> drop_candidates(const AppState& state) {
    std::vector<WindowId> ids = state.window_order;
    std::vector<WindowId> rest;
    for (const auto& [id, geometry] : state.window_geometry) {
        // Keeps an id from being tried twice: a focus order of 3, 1 with geometry for 1, 2, 3 and
        // 5 gives 3, 1, 2, 5.
        if (std::ranges::find(ids, id) == ids.end()) rest.push_back(id);
    }
    // Sorted so that the choice between overlapping windows does not hang on the order in which
    // the geometry map is walked.
    std::ranges::sort(rest);
    ids.insert(ids.end(), rest.begin(), rest.end());
    return ids;
}

// The phase alone tells whether a drag is under way. The other fields keep their last values after
// it ends, so they mean nothing without this test.
bool drag_pending(const PaneDrag& drag) { return drag.phase != PaneDragPhase::None; }

// Ends the drag in `state` but returns it with the phase it had, so callers must test the returned
// copy and not `state.pane_drag`.
PaneDrag take_drag(AppState& state) {
    PaneDrag drag = state.pane_drag;
    state.pane_drag.phase = PaneDragPhase::None;
    return drag;
}

// The drag's pane is still what `grid_pane` shows in its window.
bool still_shown(const AppState& state, const PaneDrag& drag, GridPaneId grid_pane) {
    if (!state.sessions.contains(drag.pane.session)) return false;
    const auto* source = window_state<main_window::State>(state, drag.source_window);
    if (!source) return false;
    const PaneLayout& layout = main_window::window_layout(*source);
    if (!layout.grid) return false;
    // The handle must still lead to the same pane, not just to some pane, since the layout may
    // have changed after the pickup.
    const SessionPaneId* shown = layout.grid->get(grid_pane);
    return shown && *shown == drag.pane;
}

// How a new pane is split off: a vertical axis sets the two panes side by side, a horizontal one
// stacks them, and the order says whether the new pane comes first.
struct Placement {
    SplitAxis axis;
    SplitOrder order;
};

Placement placement_of(const pane_grid::Layout::PaneHit& hit) {
    using pane_grid::Region;
    switch (hit.target.region) {
    case Region::Left:
        return {SplitAxis::Vertical, SplitOrder::Before};
    case Region::Right:
        return {SplitAxis::Vertical, SplitOrder::After};
    case Region::Top:
        return {SplitAxis::Horizontal, SplitOrder::Before};
    case Region::Bottom:
        return {SplitAxis::Horizontal, SplitOrder::After};
    case Region::Center:
        break;
    }
    // A drop on the center has no side to follow, so the longer side is halved and the new pane
    // comes second: on 600 by 400 it lands on the right, on 300 by 400 below. A square counts as
    // wide.
    const bool wide = hit.rectangle.width >= hit.rectangle.height;
    return {wide ? SplitAxis::Vertical : SplitAxis::Horizontal, SplitOrder::After};
}

// Splits `pane` off the target pane under `at`; false, leaving the target as it was, when
// there is no such pane.
bool place_at(PaneLayout& target, SessionPaneId pane, Point at, float window_height) {
    // `target.grid` is used below without a test, so the caller must have made sure that there is
    // a grid with a positive size.
    const float width = target.grid_width;
    const float height = target.grid_height;
    // Takes off the part of the window above the grid: with a window 800 high and a grid of 766, y
    // = 100 becomes 66, and y = 20 becomes -14, which the clamp below moves to the top row.
    // Nothing is taken off when the caller passes the grid's own height.
    at.y -= std::max(window_height - height, 0.0f);
    // The upper bound is one pixel short of the size to keep the point within the grid. The inner
    // max holds that bound at zero or more, as std::clamp requires a low bound that is not above
    // the high one.
    at.x = std::clamp(at.x, 0.0f, std::max(width - 1, 0.0f));
    at.y = std::clamp(at.y, 0.0f, std::max(height - 1, 0.0f));
    const auto hit = target.grid->layout().nearest_pane_at(at, {0, 0, width, height}, kGridSpacing,
                                                           kGridMinPaneSize);
    if (!hit) {
        logging::warn(kLog, "No drop region for a transplanted pane; grid unchanged");
        return false;
    }
    const SessionPaneId* onto = target.grid->get(hit->target.pane);
    if (!onto) {
        logging::warn(kLog, "No layout leaf for the drop target of {} {}", pane.session, pane.pane);
        return false;
    }
    const Placement placement = placement_of(*hit);
    // Nothing before this step changes `target`, so the earlier exits have nothing to undo.
    if (!split_off(target.columns, *onto, placement.axis, placement.order,
                   SplitSize{SplitSize::Ratio{0.5f}}, pane)) {
        logging::warn(kLog, "Failed to split a layout leaf for transplanted pane {} {}",
                      pane.session, pane.pane);
        return false;
    }
    pane_layout::rebuild_pane_grid(target);
    return true;
}

} // namespace

AppTask close_session(AppState& state, SessionId session) {
    std::optional<task::Command> close = remove_session_record(state.sessions, session);
    // Closing a session that has no record ends here, without a log line or any work on the
    // layouts.
    if (!close) return {};
    logging::info(kLog, "Closed session {}", session);
    const SessionId closed[] = {session};
    AppTask tasks = *close;
    // Comes after the record is removed, so the input id lookup finds nothing for the closed
    // session while the windows choose their active one.
    return tasks.append(sync_pane_layouts(state, closed));
}

AppTask sync_pane_layouts(AppState& state, std::span<const SessionId> sessions) {
    // A drag left pending would go on naming a pane that is being removed; with the phase at None,
    // its later release moves nothing.
    if (drag_pending(state.pane_drag) &&
        std::ranges::find(sessions, state.pane_drag.pane.session) != sessions.end()) {
        state.pane_drag.phase = PaneDragPhase::None;
    }
    std::vector<AppTask> tasks;
    std::vector<WindowId> emptied;
    for (const auto& [id, main] : windows_of<main_window::State>(state)) {
        PaneLayout& layout = main_window::window_layout(main);
        for (const SessionId session : sessions) {
            // The leaves are copied out first because the removal below changes the very columns
            // they come from.
            std::vector<SessionPaneId> leaves = pane_layout::collect_leaves(layout.columns);
            std::erase_if(leaves,
                          [&](const SessionPaneId& leaf) { return leaf.session != session; });
            if (!leaves.empty()) {
                for (const SessionPaneId& leaf : leaves) {
                    // Collected from these columns just above: each is found.
                    (void)pane_layout::remove_leaf_from_columns(layout.columns, leaf);
                }
                std::erase_if(layout.hidden_panes,
                              [&](const SessionPaneId& leaf) { return leaf.session == session; });
                // Runs once per session, after all of its leaves are gone, and not at all for a
                // window that held none of them.
                pane_layout::rebuild_pane_grid(layout);
                // A rebuild that yields no grid leaves the window with nothing to show. It is only
                // noted here; whether it closes is decided once every layout has been brought up
                // to date.
                if (!layout.grid) emptied.push_back(id);
            }
            if (layout.previous_session == session) layout.previous_session.reset();
            tasks.push_back(refresh_active(state, id, layout));
        }
    }
    tasks.push_back(close_empty_windows(state, emptied));
    return task::batch(std::move(tasks));
}

void show_session_pane(AppState& state, SessionId session, PaneId pane, PaneId reference,
                       SplitDirection direction, std::optional<float> size) {
    const SessionPaneId beside{session, reference};
    const SessionPaneId main_pane{session, kMainPaneId};
    main_window::State* target = nullptr;
    // The panes form the outer loop, so a window showing the reference wins over an earlier one
    // showing only the main pane.
    for (const SessionPaneId wanted : {beside, main_pane}) {
        for (const auto& [id, main] : windows_of<main_window::State>(state)) {
            if (pane_layout::holds_leaf(main_window::window_layout(main).columns, wanted)) {
                target = &main;
                break;
            }
        }
        // The inner break leaves only the window loop; this one keeps the main pane's search from
        // replacing a window already found.
        if (target) break;
    }
    if (auto mains = windows_of<main_window::State>(state); !target && !mains.empty()) {
        target = &(*mains.begin()).second;
    }
    if (!target) {
        logging::warn(kLog, "No window available to place {} for session {}", pane, session);
        return;
    }
    const SessionPaneId added{session, pane};
    PaneLayout& layout = main_window::window_layout(*target);
    if (pane_layout::holds_leaf(layout.columns, added)) return;
    const bool side_by_side =
        direction == SplitDirection::Left || direction == SplitDirection::Right;
    // Also serves as `first_side` of a fixed size: Left with a size of 200 makes a vertical split
    // whose first side, the new pane, is 200 pixels wide.
    const bool before = direction == SplitDirection::Left || direction == SplitDirection::Top;
    const SplitAxis axis = side_by_side ? SplitAxis::Vertical : SplitAxis::Horizontal;
    const SplitOrder order = before ? SplitOrder::Before : SplitOrder::After;
    // A fixed length always belongs to the new pane.
    const SplitSize split_size =
        size ? SplitSize{SplitSize::Fixed{.first_side = before, .pixels = *size}}
             : SplitSize{SplitSize::Ratio{0.5f}};
    // The main pane is tried only when the reference is not in this window. Both splits fail in a
    // window that was taken merely for being the first, and the pane then gets its own column.
    if (!split_off(layout.columns, beside, axis, order, split_size, added) &&
        !split_off(layout.columns, main_pane, axis, order, split_size, added)) {
        append_column(layout, added);
    }
    pane_layout::rebuild_pane_grid(layout);
}

AppTask remove_session_pane(AppState& state, SessionId session, PaneId pane) {
    const SessionPaneId leaf{session, pane};
    // Compares the whole leaf, so removing one pane leaves a drag of another pane of the same
    // session alone.
    if (drag_pending(state.pane_drag) && state.pane_drag.pane == leaf) {
        state.pane_drag.phase = PaneDragPhase::None;
    }
    std::vector<WindowId> emptied;
    for (const auto& [id, main] : windows_of<main_window::State>(state)) {
        // True means that the layout was left empty, not merely that a pane was removed.
        if (pane_layout::remove_pane_from_layout(main_window::window_layout(main), leaf)) {
            emptied.push_back(id);
        }
    }
    return close_empty_windows(state, emptied);
}

AppTask close_empty_windows(AppState& state, std::span<const WindowId> windows) {
    // Counts the main windows whose close has not been asked for. With three of them and all three
    // passed in, the count goes from 3 to 1 as the first two are closed, and the last stays.
    auto open =
        std::ranges::count_if(windows_of<main_window::State>(state), [&](const auto& entry) {
            return !state.layout_windows.contains(entry.first);
        });
    std::vector<AppTask> closes;
    for (const WindowId id : windows) {
        if (state.layout_windows.contains(id) || open < 2) continue;
        // Recorded at once, because the close only happens when its task runs; until then a
        // further call must neither count the window as open nor ask again. An id listed twice is
        // closed once for the same reason.
        state.layout_windows.insert(id);
        --open;
        closes.push_back(window::close(id));
    }
    return task::batch(std::move(closes));
}

AppTask pane_drag_started(AppState& state, WindowId source, GridPaneId grid_pane,
                          SessionPaneId pane) {
    // Replaces whatever drag was there. The cursor of {0, 0} says nothing until the phase is
    // CursorKnown, and it is not read before that.
    state.pane_drag = PaneDrag{.source_window = source,
                               .source_handle = grid_pane.value,
                               .pane = pane,
                               .phase = PaneDragPhase::AwaitingCursor,
                               .cursor = {0, 0}};
    // Where each window is, for finding the one the pane is let go over.
    std::vector<AppTask> queries;
    // The answers arrive as window events after this returns, so the release works with the
    // positions known by then and has to cope with a missing one.
    for (const auto& [id, main] : windows_of<main_window::State>(state)) {
        queries.push_back(window::position(id, [id](std::optional<Point> at) {
            return AppMessage(message::WindowEvent{id, window_event::Position{at}});
        }));
    }
    return task::batch(std::move(queries));
}

AppTask pane_dropped(AppState& state, WindowId source) {
    // A drop reported by a window other than the one the drag began in leaves the drag pending.
    if (drag_pending(state.pane_drag) && state.pane_drag.source_window == source) {
        state.pane_drag.phase = PaneDragPhase::None;
    }
    return {};
}

AppTask pane_drag_canceled(AppState& state, WindowId source, GridPaneId grid_pane,
                           std::optional<Point> screen_position) {
    // Taken before any check, so that every return below leaves no drag pending.
    const PaneDrag drag = take_drag(state);
    if (!drag_pending(drag) || drag.source_window != source ||
        drag.source_handle != grid_pane.value || !still_shown(state, drag, grid_pane)) {
        return {};
    }
    auto found = state.window_geometry.find(source);
    if (found == state.window_geometry.end()) return {};
    const WindowGeometry& geometry = found->second;
    std::optional<Point> cursor = geometry.cursor;
    // Both points are in logical pixels: a release at (900, 300) over a window at (100, 50) is
    // (800, 250) in that window. Without them the cursor last seen there is used.
    if (screen_position && geometry.position) {
        cursor = Point{screen_position->x - geometry.position->x,
                       screen_position->y - geometry.position->y};
    }
    // The toolkit only hands over a drag that went some way, so its end point needs no start.
    const bool has_start = drag.phase == PaneDragPhase::CursorKnown;
    // With neither a start nor a reported release point, nothing tells a real drag from a mere
    // press, so the pane stays.
    if (!cursor || (!has_start && !screen_position)) return {};
    // Exactly 10 pixels still counts as no drag: a move by (6, 8) ends here, one by (6, 9) goes
    // on.
    if (has_start &&
        std::hypot(cursor->x - drag.cursor.x, cursor->y - drag.cursor.y) <= kMinDragDistance) {
        return {};
    }
    const bool inside = cursor->x >= 0 && cursor->x < geometry.size.width && cursor->y >= 0 &&
                        cursor->y < geometry.size.height;
    if (inside) return {};
    // Without the window's position there is no screen point to test other windows against, so the
    // pane gets a new window with no position set.
    if (!geometry.position) return detach_pane_to_new_window(state, drag, std::nullopt);
    // Device pixels are the common measure between windows whose scale factors differ. Position
    // (100, 50) and cursor (900, 300) at scale 2 give (2000, 700).
    const Point screen{(geometry.position->x + cursor->x) * geometry.scale_factor,
                       (geometry.position->y + cursor->y) * geometry.scale_factor};
    // The first window that covers the point wins, so the candidates' order settles overlaps.
    // Windows of other kinds are passed over, even when they cover the point.
    for (const WindowId id : drop_candidates(state)) {
        if (id == source || !window_state<main_window::State>(state, id)) continue;
        auto other = state.window_geometry.find(id);
        if (other == state.window_geometry.end()) continue;
        if (auto at = window_hit_test(other->second, screen)) {
            return transplant_pane(state, drag, id, *at, other->second.size.height);
        }
    }
    return detach_pane_to_new_window(state, drag, screen);
}

AppTask pane_received(AppState& state, WindowId target,
                      const tarvex_toolkit::pane_grid::Received& received) {
    // Tested before the drag is taken, so a delivery for another handle leaves it pending. Once
    // taken, the drag is over even if a later check fails.
    if (!drag_pending(state.pane_drag) || state.pane_drag.source_handle != received.pane.value) {
        return {};
    }
    const PaneDrag drag = take_drag(state);
    if (drag.source_window == target || !still_shown(state, drag, received.pane)) return {};
    const auto* found = window_state<main_window::State>(state, target);
    if (!found) return {};
    // The point is in the grid's own pixels: nothing of the window lies above it.
    return transplant_pane(state, drag, target, received.position,
                           main_window::window_layout(*found).grid_height);
}

std::optional<Point> window_hit_test(const WindowGeometry& window, Point screen) {
    if (!window.position) return std::nullopt;
    const float scale = window.scale_factor;
    const Point& at = *window.position;
    // The right and bottom edges are outside. At position (100, 50), size 800 by 600 and scale 2,
    // the window covers x from 200 up to 1800 and y from 100 up to 1300, and (1000, 700) becomes
    // (400, 300).
    if (screen.x < at.x * scale || screen.x >= (at.x + window.size.width) * scale ||
        screen.y < at.y * scale || screen.y >= (at.y + window.size.height) * scale) {
        return std::nullopt;
    }
    return Point{screen.x / scale - at.x, screen.y / scale - at.y};
}

AppTask transplant_pane(AppState& state, const PaneDrag& drag, WindowId target, Point at,
                        float window_height) {
    auto* receiving = window_state<main_window::State>(state, target);
    auto* giving = window_state<main_window::State>(state, drag.source_window);
    // Giving and receiving must be different windows, since the steps below empty one layout and
    // fill the other as separate objects.
    if (!receiving || !giving || receiving == giving) return {};
    PaneLayout& source = main_window::window_layout(*giving);
    PaneLayout& destination = main_window::window_layout(*receiving);
    // Kept whole, because the removal and the refresh both work on the source layout and a failed
    // placement has to undo them.
    PaneLayout before = source;
    const bool emptied = pane_layout::remove_pane_from_layout(source, drag.pane);
    AppTask source_focus = refresh_active(state, drag.source_window, source);
    // A grid that is absent or has no size yet has no pane under the point, so the pane becomes a
    // column of its own.
    if (!destination.grid || destination.grid_width <= 0 || destination.grid_height <= 0) {
        append_column(destination, drag.pane);
        pane_layout::rebuild_pane_grid(destination);
    } else if (!place_at(destination, drag.pane, at, window_height)) {
        // Nowhere to put it: the pane goes back where it came from.
        source = std::move(before);
        // The focus task made for the reduced layout is dropped with it, and the source window is
        // not asked to close.
        return {};
    }
    std::vector<AppTask> tasks;
    tasks.push_back(std::move(source_focus));
    tasks.push_back(focus_session(target, drag.pane.session));
    if (emptied) {
        const WindowId closing[] = {drag.source_window};
        tasks.push_back(close_empty_windows(state, closing));
    }
    return task::batch(std::move(tasks));
}

AppTask detach_pane_to_new_window(AppState& state, const PaneDrag& drag,
                                  std::optional<Point> screen) {
    auto* giving = window_state<main_window::State>(state, drag.source_window);
    if (!giving) return {};
    auto geometry = state.window_geometry.find(drag.source_window);
    // Without a known geometry, device and logical pixels are taken as equal.
    const float scale =
        geometry == state.window_geometry.end() ? 1.0f : geometry->second.scale_factor;
    PaneLayout& source = main_window::window_layout(*giving);

    Size size{1024, 768};
    if (source.grid && source.grid_width > 0 && source.grid_height > 0) {
        // Measured before the removal below, while the pane still has a rectangle. A pane of 900
        // by 600 gives a window of 900 by 634; one of 500 by 300 is raised to 640 by 400.
        const auto rectangles = source.grid->layout().pane_rectangles(
            {0, 0, source.grid_width, source.grid_height}, kGridSpacing, kGridMinPaneSize);
        for (const auto& [id, rectangle] : rectangles) {
            const SessionPaneId* shown = source.grid->get(id);
            if (!shown || *shown != drag.pane) continue;
            // Room for the pane's title bar, within the smallest main window.
            size = {std::max(rectangle.width, 640.0f), std::max(rectangle.height + 34, 400.0f)};
            break;
        }
    }
    const bool emptied = pane_layout::remove_pane_from_layout(source, drag.pane);
    AppTask source_focus = refresh_active(state, drag.source_window, source);

    window::Settings settings = main_window::Window::settings();
    settings.size = size;
    // Turns device pixels back into logical ones and shifts the corner up and to the left, so the
    // release point falls just inside the window: (2000, 700) at scale 2 gives (960, 338).
    if (screen) settings.position = Point{screen->x / scale - 40, screen->y / scale - 12};
    auto opening = window::open(std::move(settings), [](WindowId id) {
        return AppMessage(message::WindowOpened{id, main_window::Open{}});
    });
    // The id is known before the opening task runs, so the window's state, already holding the
    // pane, is stored first and the messages that follow can find it.
    state.windows.insert_or_assign(
        opening.id,
        main_window::detached_window(opening.id, state.cloud.handle.account.load(), drag.pane));

    std::vector<AppTask> tasks;
    tasks.push_back(std::move(source_focus));
    tasks.push_back(std::move(opening.task));
    tasks.push_back(focus_session(opening.id, drag.pane.session));
    // The window stored above already counts as an open main window, so the source can close even
    // if it was the only one before.
    if (emptied) {
        const WindowId closing[] = {drag.source_window};
        tasks.push_back(close_empty_windows(state, closing));
    }
    return task::batch(std::move(tasks));
}

} // namespace tarvex_ui::app
