/*
 * Applies each message a main window gets to that window's State and answers with an Update.
 * main_window_update picks a handler by the message's type, and the functions above it change the
 * dialog, the layout or the active session. The session records are only read here, so whatever
 * changes a session goes out as a request to the application. Opening a session takes several
 * rounds: the dialog's outcome starts the preparing task, SessionPrepared becomes an OpenSession
 * request, and SessionOpened adds the pane and closes the dialog.
 */
#include "components/connect_dialog/update.hpp"

#include "logging/log.hpp"
#include "sessions/session_mapper_handle.hpp"
#include "variant/overloaded.hpp"
#include "window/operations.hpp"
#include "windows/main_window/tasks.hpp"
#include "windows/main_window/update.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace tarvex_ui::windows::main_window {
namespace {

namespace pane_grid = tarvex_toolkit::pane_grid;
namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
namespace logging = tarvex_platform::logging;
using pane_layout::PaneColumn;
using pane_layout::PaneLayout;
using pane_layout::PaneNode;
using pane_layout::SplitSize;
using pane_layout::SplitTarget;

constexpr logging::Target kLog{"tarvex_ui::windows::main_window"};

// Leaves the request empty, as with_request leaves the task: an Update made in this file holds one
// of the two or neither, not both.
Update with_task(task::Task<Message> task) {
    return Update{.task = std::move(task), .request = {}};
}
Update with_request(Request request) { return Update{.task = {}, .request = std::move(request)}; }

// The answer arrives later as a MaximizedChanged message, and it is that message which writes
// state.maximized.
task::Task<Message> ask_maximized(WindowId id) {
    return window::is_maximized(
        id, [](bool maximized) { return Message(MaximizedChanged{maximized}); });
}

// Makes `session` the active one; focuses its input line when its main pane is shown here.
task::Task<Message> activate_session(State& state, sessions::SessionId session,
                                     const sessions::SessionRecords& sessions) {
    PaneLayout& layout = state.layout;
    // Activating the session that is already active leaves previous_session alone; otherwise it
    // would end up naming the active session itself. With A active and B before it, activating A
    // again keeps B, while activating C records A.
    if (layout.active_session != session) layout.previous_session = layout.active_session;
    layout.active_session = session;
    auto found = sessions.find(session);
    const sessions::SessionPaneId main_pane{session, tarvex_core::session::runtime::kMainPaneId};
    // The focus id of the input line is kept in the session's record, so without a record there is
    // nothing to focus. The session has become the active one by this point all the same; only the
    // task is empty.
    if (!pane_layout::holds_leaf(layout.columns, main_pane) || found == sessions.end()) return {};
    return task::Task<Message>(task::focus(found->second.data.input.input_id));
}

// The settings pointer may be null, so it is tested before the key is read through it.
connect::ConnectServices connect_services(const sessions::SessionServices& services) {
    return connect::ConnectServices{.home = services.home,
                                    .store = services.credentials,
                                    .key = services.settings
                                               ? services.settings->secret_fallback_key
                                               : tarvex_records::record_files::FallbackKey{}};
}

// The dialog's tasks answer in its own message type. Wrapping the answers in ConnectDialogMessage
// leads them back through main_window_update to connect_dialog_message.
task::Task<Message> map_connect(connect::Task task) {
    return std::move(task).map(
        [](connect::Message inner) { return Message(ConnectDialogMessage{std::move(inner)}); });
}

// Only starts the preparing. No pane is added here and the connect dialog stays as it is; both
// wait for session_opened.
Update open_session(State& state, std::string server, std::string profile,
                    sessions::SessionStart start) {
    return with_task(
        prepare_session_task(state.services->home, std::move(server), std::move(profile), start));
}

// Reached from connect_dialog_message and from a ConnectDialogDone message alike. An empty outcome
// changes nothing; otherwise the outcome's type decides between closing the dialog and opening a
// session.
Update connect_dialog_done(State& state, ConnectOutcome outcome) {
    if (!outcome) return {};
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](connect::Close) {
                state.connect_dialog.reset();
                return Update{};
            },
            [&](connect::Connect& chosen) {
                // Logged first, because the next statement moves both strings out of the choice.
                logging::info(kLog, "Connect requested for {} on {}", chosen.profile,
                              chosen.server);
                return open_session(state, std::move(chosen.server), std::move(chosen.profile),
                                    sessions::SessionStart::Connect);
            },
            [&](connect::OpenOffline& chosen) {
                logging::info(kLog, "Open offline requested for {} on {}", chosen.profile,
                              chosen.server);
                return open_session(state, std::move(chosen.server), std::move(chosen.profile),
                                    sessions::SessionStart::Offline);
            },
        },
        *outcome);
}

Update connect_dialog_message(State& state, connect::Message message) {
    // The dialog can be closed while one of its tasks is still running. A message that arrives
    // after that has no dialog state to apply to and is dropped.
    if (!state.connect_dialog) return {};
    connect::Update updated =
        connect::connect_dialog_update(*state.connect_dialog, std::move(message));
    if (!updated.request) return with_task(map_connect(std::move(updated.task)));
    return connect_dialog_done(state, std::move(updated.request));
}

// The new session's main pane joins the window as its last column and becomes active.
Update session_opened(State& state, SessionOpened opened,
                      const sessions::SessionRecords& sessions) {
    PaneLayout& layout = state.layout;
    // Taken before the new column is pushed, so that the column's own weight has no part in the
    // mean.
    const float weight = pane_layout::mean_column_weight(layout.columns);
    layout.columns.push_back(
        PaneColumn{PaneNode(sessions::SessionPaneId{opened.session, 0}), weight});
    pane_layout::rebuild_pane_grid(layout);
    // Must follow the push: activate_session focuses the input line only if the layout's columns
    // already hold the session's main pane.
    task::Task<Message> focus = activate_session(state, opened.session, sessions);
    // A newly opened session ends menu mode. The grid built above still included the hidden panes,
    // so it is built again without them, but only if there are any.
    if (layout.show_hidden) {
        layout.show_hidden = false;
        if (!layout.hidden_panes.empty()) pane_layout::rebuild_pane_grid(layout);
    }
    // The dialog that asked for the session closes only now, once the session is open, and not
    // when Connect was pressed.
    state.connect_dialog.reset();
    return with_task(std::move(focus));
}

Update title_bar(State& state, TitleBarMessage pressed, const sessions::SessionRecords& sessions) {
    const WindowId id = state.id;
    PaneLayout& layout = state.layout;
    // Dereferences active_session without testing it, so a case must check that it is set before
    // calling this. An active id with no record gives null and a warning, and the callers then do
    // nothing.
    const auto active_record = [&]() -> const sessions::SessionRecord* {
        auto found = sessions.find(*layout.active_session);
        if (found != sessions.end()) return &found->second;
        logging::warn(kLog, "Active session ID {} not found in the session store",
                      *layout.active_session);
        return nullptr;
    };
    switch (pressed) {
    case TitleBarMessage::ConnectPressed: {
        // Pressing Connect while a dialog is open replaces its state with a fresh one. The empty
        // state's button in the view sends the same message and ends up here too.
        connect::Opening opening = connect::connect_dialog_open(connect_services(*state.services));
        state.connect_dialog = std::move(opening.state);
        return with_task(map_connect(std::move(opening.task)));
    }
    case TitleBarMessage::SettingsPressed:
        return with_request(request::OpenSettings{});
    case TitleBarMessage::AutomationsPressed: {
        if (!layout.active_session) {
            logging::info(kLog, "AutomationsPressed ignored - no active session");
            return {};
        }
        const sessions::SessionRecord* record = active_record();
        if (!record) return {};
        return with_request(request::OpenAutomations{record->server_name, record->id});
    }
    case TitleBarMessage::MapEditorPressed: {
        if (!layout.active_session) return {};
        const sessions::SessionRecord* record = active_record();
        if (!record) return {};
        components::SharedMapperHandle mapper =
            sessions::session_mapper_handle(sessions::session_mapper(*record));
        // A session may yield no mapper handle, and then no editor is asked for.
        if (!mapper) return {};
        return with_request(request::OpenMapEditor{std::move(mapper), record->server_name});
    }
    case TitleBarMessage::MenuPressed:
        layout.show_hidden = !layout.show_hidden;
        // The two modes give different grids only through the hidden panes, so with none hidden
        // the present grid is kept.
        if (!layout.hidden_panes.empty()) pane_layout::rebuild_pane_grid(layout);
        return {};
    case TitleBarMessage::MoveWindow:
        return with_task(window::drag_move(id));
    case TitleBarMessage::Minimize:
        return with_task(window::minimize(id));
    // state.maximized is not flipped here. It follows when the window's resize leads to
    // ask_maximized and the answer comes back.
    case TitleBarMessage::ToggleMaximize:
        return with_task(window::toggle_maximize(id));
    case TitleBarMessage::CloseWindow:
        return with_task(window::close(id));
    }
    return {};
}

Update session_message(Session routed, const sessions::SessionRecords& sessions) {
    // Handled before the lookup, so a close request reaches the application even when the session
    // has no record here. Other messages for an unknown session are dropped.
    if (std::holds_alternative<sessions::session_message::Close>(routed.message)) {
        return with_request(request::CloseSession{routed.session});
    }
    auto found = sessions.find(routed.session);
    if (found == sessions.end()) return {};
    // A map notice's button changes the map scopes, which the application keeps.
    if (std::holds_alternative<sessions::session_message::DismissNotice>(routed.message) &&
        found->second.data.notice_action) {
        return with_request(request::DismissNotice{routed.session});
    }
    // The application keeps the records: it applies the message and answers with what follows.
    return with_request(request::UpdateSession{routed.session, std::move(routed.message)});
}

Update pane_clicked(State& state, PaneClicked pressed, const sessions::SessionRecords& sessions) {
    PaneLayout& layout = state.layout;
    if (!layout.grid) return {};
    const sessions::SessionPaneId* clicked = layout.grid->get(pressed.pane);
    if (!clicked) return {};
    // Copied out of the grid now, because clicked points into the grid and the rebuild below may
    // replace what it points to.
    const sessions::SessionId session = clicked->session;
    // A click on a pane leaves menu mode, but only when pane headers are shown; with headers
    // hidden, the hidden panes stay on view after the click.
    if (pressed.headers == PaneHeaders::Shown && layout.show_hidden) {
        layout.show_hidden = false;
        if (!layout.hidden_panes.empty()) pane_layout::rebuild_pane_grid(layout);
    }
    // Clicking within the active session returns no task, so it does not move the focus to the
    // input line.
    if (layout.active_session == session) return {};
    return with_task(activate_session(state, session, sessions));
}

Update pane_dragged(State& state, pane_grid::DragEvent dragged) {
    PaneLayout& layout = state.layout;
    return std::visit(tarvex_platform::variant::Overloaded{
                          [&](const pane_grid::Picked& picked) {
                              // The pane id means something only to this window's grid, so the
                              // request carries the session pane found under it as well. Without a
                              // grid or a matching pane no drag is announced.
                              if (!layout.grid) return Update{};
                              const sessions::SessionPaneId* pane = layout.grid->get(picked.pane);
                              if (!pane) return Update{};
                              return with_request(request::PaneDragStarted{picked.pane, *pane});
                          },
                          [&](const pane_grid::Dropped& dropped) {
                              // The layout is changed here, before the application is told that
                              // the drag has ended.
                              pane_layout::apply_pane_drop(layout, dropped.pane, dropped.target);
                              return with_request(request::PaneDropped{});
                          },
                          [&](const pane_grid::Canceled& canceled) {
                              return with_request(request::PaneDragCanceled{
                                  canceled.pane, canceled.screen_position});
                          },
                      },
                      dragged);
}

// Moves the divider in the grid and keeps the layout's weights or split size in step.
void pane_resized(PaneLayout& layout, const pane_grid::ResizeEvent& resized) {
    // The grid sent the split's id: it knows it.
    if (layout.grid) (void)layout.grid->resize(resized.split, resized.ratio);
    // The grid knows a split only by its id; split_targets tells which column border, or which
    // split inside a column, that id stands for. For an id without an entry the layout's weights
    // and sizes are left alone.
    auto target = layout.split_targets.find(resized.split);
    if (target == layout.split_targets.end()) return;
    const float ratio = static_cast<float>(resized.ratio);
    std::visit(tarvex_platform::variant::Overloaded{
                   [&](const SplitTarget::Column& column) {
                       std::vector<PaneColumn>& columns = layout.columns;
                       if (column.index >= columns.size()) return;
                       // A column's divider parts it from all the later columns taken together, so
                       // the ratio is this column's share of their joint weight.
                       const float later = std::accumulate(
                           columns.begin() + static_cast<std::ptrdiff_t>(column.index) + 1,
                           columns.end(), 0.0f,
                           [](float sum, const PaneColumn& c) { return sum + c.weight; });
                       // This sum is a divisor below. It is also zero for the last column, which
                       // has no column after it to trade width with.
                       if (later <= 0) return;
                       const float total = columns[column.index].weight + later;
                       if (total <= 0) return;
                       // Keeps the total unchanged and the later columns in their old proportions.
                       // With weights 1, 1 and 2, column 0 and a ratio of 0.5, later is 3 and
                       // total is 4: column 0 becomes 2, and the scale of 2/3 turns the others
                       // into about 0.67 and 1.33, which again adds up to 4.
                       columns[column.index].weight = ratio * total;
                       const float scale = (1 - ratio) * total / later;
                       for (std::size_t i = column.index + 1; i < columns.size(); ++i) {
                           columns[i].weight *= scale;
                       }
                   },
                   [&](const SplitTarget::Node& node) {
                       if (node.column >= layout.columns.size()) return;
                       PaneNode* at = &layout.columns[node.column].root;
                       // Walks down from the column's root, where step 0 takes the first child and
                       // any other value the second. The path {1, 0} leads to the first child of
                       // the root's second child, and an empty path names the root itself. Meeting
                       // a leaf on the way means the path does not fit this tree, and nothing is
                       // changed.
                       for (std::uint8_t step : node.path) {
                           PaneNode::Split* split = at->split();
                           if (!split) return;
                           at = step == 0 ? &split->first : &split->second;
                       }
                       if (PaneNode::Split* split = at->split()) {
                           // Replaces whatever kind of size the split had with a ratio, so that a
                           // grid rebuilt from the layout can keep the divider where it was
                           // dragged.
                           split->size = SplitSize{SplitSize::Ratio{ratio}};
                       }
                   },
               },
               target->second.kind);
}

} // namespace

Update main_window_update(State& state, Message message, const sessions::SessionRecords& sessions) {
    const WindowId id = state.id;
    // The message is this function's own copy and is visited as an lvalue, so the handlers that
    // take a reference may move its contents out. Handlers for events that carry a window id
    // compare it with this window's and ignore those of other windows.
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](TitleBar pressed) { return title_bar(state, pressed.message, sessions); },
            [&](ConnectDialogMessage& inner) {
                return connect_dialog_message(state, std::move(inner.message));
            },
            [&](ConnectDialogDone& done) {
                return connect_dialog_done(state, std::move(done.outcome));
            },
            [&](CloseConnectDialog) {
                state.connect_dialog.reset();
                return Update{};
            },
            [&](CancelDialog cancel) {
                if (cancel.window == id) state.connect_dialog.reset();
                return Update{};
            },
            [&](FocusNext next) {
                if (next.window != id) return Update{};
                return with_task(task::Task<Message>(task::focus_next()));
            },
            [&](FocusPrevious previous) {
                if (previous.window != id) return Update{};
                return with_task(task::Task<Message>(task::focus_previous()));
            },
            [&](ResizeHandlePressed pressed) {
                // The codes are the toolkit's directions in order; anything past them is no edge.
                if (pressed.edge > kResizeBottomLeft) return Update{};
                return with_task(window::drag_resize(
                    id, static_cast<tarvex_toolkit::window::ResizeDirection>(pressed.edge)));
            },
            [&](WindowResized resized) {
                // The event does not say whether the window is now maximized, so each resize of
                // this window asks for it.
                if (resized.window != id) return Update{};
                return with_task(ask_maximized(id));
            },
            [&](MaximizedChanged changed) {
                state.maximized = changed.maximized;
                return Update{};
            },
            [&](FocusSession focus) {
                return with_task(activate_session(state, focus.session, sessions));
            },
            [&](Session& routed) { return session_message(std::move(routed), sessions); },
            [&](GridResized& resized) {
                pane_layout::resize_pane_grid(state.layout, resized.size.width,
                                              resized.size.height);
                return Update{};
            },
            [&](PaneClicked clicked) { return pane_clicked(state, clicked, sessions); },
            [&](PaneDragged& dragged) { return pane_dragged(state, std::move(dragged.event)); },
            [&](PaneResized resized) {
                pane_resized(state.layout, resized.event);
                return Update{};
            },
            [&](TogglePaneHidden toggle) {
                auto& hidden = state.layout.hidden_panes;
                // erase returns the number of elements removed, so a pane that was not in the set
                // gives 0 and is inserted: one message serves both hiding and showing.
                if (!hidden.erase(toggle.pane)) hidden.insert(toggle.pane);
                // In menu mode the hidden panes are in the grid anyway, so toggling one does not
                // change which panes it holds. The change takes effect when menu mode ends and the
                // grid is rebuilt.
                if (!state.layout.show_hidden) pane_layout::rebuild_pane_grid(state.layout);
                return Update{};
            },
            [](PaneReceived& received) {
                return with_request(request::PaneReceived{std::move(received.received)});
            },
            [](OpenSettings) { return with_request(request::OpenSettings{}); },
            [](OpenDownloadPage) { return with_request(request::OpenDownloadPage{}); },
            [](RemindUpgradeLater) { return with_request(request::RemindUpgradeLater{}); },
            [](SkipUpgradeVersion) { return with_request(request::SkipUpgradeVersion{}); },
            // The application keeps the sessions: it opens this one and tells the window.
            [](SessionPrepared& prepared) {
                return with_request(request::OpenSession{std::move(prepared.prepared)});
            },
            [&](SessionOpened opened) { return session_opened(state, opened, sessions); },
        },
        message);
}

} // namespace tarvex_ui::windows::main_window
