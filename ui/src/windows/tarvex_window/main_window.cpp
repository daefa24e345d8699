/*
 * Runs one main window: a drawn title bar above a row of session panes, and the update code behind
 * them. Messages enter through main_window_update, which changes this window's State, returns a
 * task to run, or returns a request for the owner when the matter reaches beyond the window, as
 * with closing a session. Sessions live in a store passed in by the caller, and the window holds
 * just their ids, so each use looks the session up again and copes with its absence. Opening one
 * takes two messages: OpenSession prepares it in a task, then SessionPrepared puts it into the
 * store and shows it.
 */
#include "windows/tarvex_window/main_window.hpp"

#include "event/event.hpp"
#include "lib/appearance.hpp"
#include "lib/overloaded.hpp"
#include "logging/log.hpp"
#include "sessions/session_update.hpp"
#include "sessions/session_view.hpp"
#include "window/operations.hpp"

#include <algorithm>
#include <string>

namespace tarvex_ui::windows::tarvex_window {
namespace {

namespace element = tarvex_toolkit::element;
namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;
namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
using element::Element;

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::windows::tarvex_window"};
constexpr double kTitleBarHeight = 42;
constexpr double kTitleTextSize = 14;
constexpr double kControlPadding = 8;

// Asks the window system instead of tracking clicks, because the window can also be maximized by
// other means. The answer arrives later as MaximizedChanged.
task::Task<Message> ask_maximized(WindowId id) {
    return window::is_maximized(
        id, [](bool maximized) { return Message(MaximizedChanged{maximized}); });
}

Element<Message> control(std::string label, std::string id, Message message) {
    return element::button<Message>(element::text(std::move(label)).size(kTitleTextSize))
        .id(std::move(id))
        .padding(element::Padding::axes(4, kControlPadding))
        .on_press(std::move(message));
}

// The text area fills what the buttons leave free and acts as the drag handle: a press starts a
// window drag, and a double click sends the same message as the maximize button. The button's
// glyph follows state.maximized, so it changes only after the window's answer has come in.
Element<Message> title_bar(const State& state) {
    auto drag_area = element::mouse_area<Message>(
                         element::container<Message>(element::text("tarvex").size(kTitleTextSize))
                             .width(element::fill)
                             .height(element::fill)
                             .align_y(element::Alignment::Center)
                             .padding(element::Padding::axes(0, 12)))
                         .id("title-drag-area")
                         .on_press(TitleBarPressed{})
                         .on_double_click(MaximizePressed{});
    return element::container<Message>(
               element::row<Message>(
                   {drag_area, control("Settings", "open-settings", SettingsPressed{}),
                    control("\u2013", "minimize", MinimizePressed{}),
                    control(state.maximized ? "\u2750" : "\u25a1", "maximize", MaximizePressed{}),
                    control("\u00d7", "close", ClosePressed{})})
                   .align_y(element::Alignment::Center)
                   .height(element::fill))
        .id("title-bar")
        .width(element::fill)
        .height(element::Length::fixed(kTitleBarHeight));
}

Element<Message> body(const State& state, const lib::SessionStore& sessions) {
    // Held in a local for the whole loop, so every pane is drawn with the same appearance.
    const auto appearance = lib::current_appearance();
    std::vector<Element<Message>> shown;
    for (const lib::SessionPaneId& leaf : state.panes) {
        auto found = sessions.find(leaf.session);
        // A pane can outlive its session in the store; it is skipped here and stays in
        // state.panes.
        if (found == sessions.end()) continue;
        // Copied so that the closure below owns the id and doesn't refer to the loop's leaf, since
        // it runs after this function has returned.
        const lib::SessionId session = leaf.session;
        shown.push_back(sessions::session_pane_view(found->second, leaf.pane,
                                                    state.active_session == session, *appearance)
                            .map([session](sessions::SessionMessage inner) {
                                return Message(Session{session, std::move(inner)});
                            }));
    }
    // Tests what could be drawn, not state.panes, so panes whose sessions are all gone also give
    // this message.
    if (shown.empty()) {
        return element::container<Message>(element::text("No session is open.")).center();
    }
    return element::row<Message>(std::move(shown))
        .spacing(4)
        .width(element::fill)
        .height(element::fill);
}

// Makes `session` the active one; focuses its input line when its main pane is shown here.
task::Task<Message> activate_session(State& state, lib::SessionId session,
                                     const lib::SessionStore& sessions) {
    // The guard keeps a repeat from losing the history. With session 3 active, activating 5 makes
    // 3 the previous one; activating 5 again leaves it at 3, where an unguarded copy would set it
    // to 5.
    if (state.active_session != session) state.previous_session = state.active_session;
    state.active_session = session;
    // Pane 0 is the session's main pane, so a session shown here just through another pane doesn't
    // take the focus.
    const bool shown_here =
        std::ranges::find(state.panes, lib::SessionPaneId{session, 0}) != state.panes.end();
    auto found = sessions.find(session);
    // The session is already active at this point; an empty task means only that no input line
    // gets the focus.
    if (!shown_here || found == sessions.end()) return {};
    return task::focus(found->second.data.input.input_id);
}

Update session_message(State& state, Session routed, lib::SessionStore& sessions) {
    // Close is caught before the store lookup and goes up as a request, so the session isn't
    // removed here and its own update never sees the message.
    if (std::holds_alternative<sessions::session_message::Close>(routed.message)) {
        return Update{.task = {},
                      .request = MainWindowRequest(request::CloseSession{routed.session})};
    }
    (void)state;
    auto found = sessions.find(routed.session);
    // A task's answer can arrive after its session has left the store; such a message is dropped.
    if (found == sessions.end()) return Update{};
    const lib::SessionId session = routed.session;
    // Results of the session's task are tagged with its id again, so they come back through this
    // function to the same session.
    return Update{.task = sessions::session_update(found->second, std::move(routed.message))
                              .map([session](sessions::SessionMessage inner) {
                                  return Message(Session{session, std::move(inner)});
                              }),
                  .request = {}};
}

Update open_session(State& state, OpenSession open) {
    if (open.connect) {
        logging::info(kLog, "Connect requested for {} on {}", open.profile, open.server);
    } else {
        logging::info(kLog, "Open offline requested for {} on {}", open.profile, open.server);
    }
    // Reading the profile and the server, and making the cache folder, stay off this thread.
    return Update{.task = task::perform(
                      "prepare-session",
                      [home = state.services->home, open = std::move(open)]() mutable {
                          // The captured strings are moved out, which is why the lambda is mutable
                          // and can do useful work only once.
                          return sessions::prepare_session(home, std::move(open.server),
                                                           std::move(open.profile), open.connect);
                      },
                      [](sessions::PreparedSession prepared) {
                          return Message(SessionPrepared{std::move(prepared)});
                      }),
                  .request = {}};
}

Update session_prepared(State& state, SessionPrepared prepared, lib::SessionStore& sessions) {
    sessions::SessionServices& services = *state.services;
    // Runs in the update step, not in the task, because it works on the shared session store. The
    // id that comes back is the one used for the pane and the active session below.
    sessions::OpenedSession opened =
        sessions::open_session(sessions::SessionOpening{.sessions = sessions,
                                                        .next_session_id = services.next_session_id,
                                                        .settings = services.settings,
                                                        .credentials = services.credentials},
                               std::move(prepared.prepared));
    state.panes.push_back(lib::SessionPaneId{opened.id, 0});
    // Same rule as in activate_session: the earlier active session is remembered only when the
    // active one really changes.
    if (state.active_session != opened.id) state.previous_session = state.active_session;
    state.active_session = opened.id;
    // The focus task is bound to this window's id, so it acts here even if another window is in
    // front by the time it runs.
    return Update{.task = task::Task<Message>(std::move(opened.focus).in_window(state.id)),
                  .request = {}};
}

} // namespace

// `services` is not set here, yet opening a session reads through it, so it has to be in place
// before an OpenSession or SessionPrepared message is handled.
State make_state(WindowId id, cloud_account::CloudAccountHandle cloud) {
    State state{};
    state.id = id;
    state.cloud = std::move(cloud);
    return state;
}

Update main_window_update(State& state, Message message, lib::SessionStore& sessions) {
    const WindowId id = state.id;
    return std::visit(
        lib::Overloaded{
            [&](TitleBarPressed) { return Update{.task = window::drag_move(id), .request = {}}; },
            [&](MinimizePressed) {
                return Update{.task = window::minimize(id, true), .request = {}};
            },
            [&](MaximizePressed) {
                // The question is appended to the toggle so that it runs afterwards; asked
                // earlier, it could report the state from before the change.
                task::Task<Message> toggle = window::toggle_maximize(id);
                return Update{.task = std::move(toggle.append(ask_maximized(id))), .request = {}};
            },
            [&](ClosePressed) { return Update{.task = window::close(id), .request = {}}; },
            [&](SettingsPressed) {
                return Update{.task = {}, .request = MainWindowRequest(request::OpenSettings{})};
            },
            [&](WindowResized resized) {
                // The subscription reports resizes of any window, so those of others are dropped
                // here. For this one the maximized state is asked for again, since a resize may
                // come from maximizing or restoring.
                if (resized.window != id) return Update{};
                return Update{.task = ask_maximized(id), .request = {}};
            },
            [&](MaximizedChanged changed) {
                state.maximized = changed.maximized;
                return Update{};
            },
            [&](Session routed) { return session_message(state, std::move(routed), sessions); },
            [&](FocusSession focus) {
                return Update{.task = activate_session(state, focus.session, sessions),
                              .request = {}};
            },
            [&](OpenSession open) { return open_session(state, std::move(open)); },
            [&](SessionPrepared prepared) {
                return session_prepared(state, std::move(prepared), sessions);
            },
        },
        std::move(message));
}

Element<Message> main_window_view(const State& state, const lib::SessionStore& sessions) {
    return element::column<Message>({title_bar(state), body(state, sessions)})
        .width(element::fill)
        .height(element::fill);
}

subscription::Subscription<Message> main_window_subscription(const State&) {
    return subscription::listen(
        [](const event::Event& happened, event::Status, WindowId window) -> std::optional<Message> {
            // The listener captures nothing and so cannot tell which window is its own; it puts
            // the window's id in the message and leaves the comparison to the update. Other events
            // give nullopt and produce no message.
            if (!std::holds_alternative<event::WindowResized>(happened)) return std::nullopt;
            return Message(WindowResized{window});
        });
}

// Returns a copy in display order, so the caller can keep or change it without touching the
// window.
std::vector<lib::SessionPaneId> collect_leaves(const State& state) { return state.panes; }

} // namespace tarvex_ui::windows::tarvex_window
