/*
 * Builds the element tree of one main window: a title bar stacked over the grid of session panes,
 * or a plain notice when there is no grid. It only reads the window's state and the session store.
 * Presses, drags, pane clicks and whatever a session's pane sends leave as Message values, so a
 * change shows only when the view is built again from updated state.
 */
#include "lib/appearance.hpp"
#include "pane_grid/view.hpp"
#include "sessions/session_view.hpp"
#include "windows/tarvex_window/main_window.hpp"

#include <string>

namespace tarvex_ui::windows::tarvex_window {
namespace {

namespace element = tarvex_toolkit::element;
namespace pane_grid = tarvex_toolkit::pane_grid;
using element::Element;

constexpr double kTitleBarHeight = 42;
constexpr double kTitleTextSize = 14;
constexpr double kControlPadding = 8;

// The press is wrapped twice, into TitleBar and then into Message, so every button arrives as one
// alternative of the window's message and is told apart by its enum value alone.
Element<Message> control(std::string label, std::string id, TitleBarMessage pressed) {
    return element::button<Message>(element::text(std::move(label)).size(kTitleTextSize))
        .id(std::move(id))
        .padding(element::Padding::axes(4, kControlPadding))
        .on_press(Message(TitleBar{pressed}));
}

Element<Message> title_bar(const State& state) {
    // The drag area fills the width the buttons leave over. A press starts moving the window, and
    // a double click sends the same ToggleMaximize as the maximize button.
    auto drag_area = element::mouse_area<Message>(
                         element::container<Message>(element::text("tarvex").size(kTitleTextSize))
                             .width(element::fill)
                             .height(element::fill)
                             .align_y(element::Alignment::Center)
                             .padding(element::Padding::axes(0, 12)))
                         .id("title-drag-area")
                         .on_press(Message(TitleBar{TitleBarMessage::MoveWindow}))
                         .on_double_click(Message(TitleBar{TitleBarMessage::ToggleMaximize}));
    return element::container<Message>(
               element::row<Message>(
                   {control("Connect", "open-connect", TitleBarMessage::ConnectPressed), drag_area,
                    control("Settings", "open-settings", TitleBarMessage::SettingsPressed),
                    control("\u2013", "minimize", TitleBarMessage::Minimize),
                    control(state.maximized ? "\u2750" : "\u25a1", "maximize",
                            TitleBarMessage::ToggleMaximize),
                    control("\u00d7", "close", TitleBarMessage::CloseWindow)})
                   .align_y(element::Alignment::Center)
                   .height(element::fill))
        .id("title-bar")
        .width(element::fill)
        .height(element::Length::fixed(kTitleBarHeight));
}

Element<Message> body(const State& state, const lib::SessionStore& sessions) {
    // This check guards the dereference of the grid below.
    if (!state.layout.grid) {
        return element::container<Message>(element::text("No active sessions")).center();
    }
    // Read once, so that all panes of this view are drawn in the same appearance. The pane
    // callback captures it by reference and so has to run before this function returns.
    const auto appearance = lib::current_appearance();
    return pane_grid::PaneGrid<Message>(
               *state.layout.grid,
               [&](pane_grid::PaneId, const lib::SessionPaneId& leaf, bool) {
                   auto found = sessions.find(leaf.session);
                   // A leaf may name a session the store does not hold. It gets an empty element,
                   // which keeps end() from being dereferenced.
                   if (found == sessions.end()) {
                       return pane_grid::Content<Message>{.body = Element<Message>()};
                   }
                   // Copied out of the leaf because the mapping closure below captures it by value
                   // and may run long after this call.
                   const lib::SessionId session = leaf.session;
                   // Activity is compared by session and not by pane: with session 3 active, two
                   // panes of session 3 are both drawn as active.
                   return pane_grid::Content<Message>{
                       .body = sessions::session_pane_view(found->second, leaf.pane,
                                                           state.layout.active_session == session,
                                                           *appearance)
                                   .map([session](sessions::SessionMessage inner) {
                                       return Message(Session{session, std::move(inner)});
                                   })};
               })
        .spacing(4)
        .on_click([](pane_grid::PaneId pane) { return Message(PaneClicked{pane}); })
        .on_drag([](pane_grid::DragEvent dragged) { return Message(PaneDragged{dragged}); })
        .on_resize([](pane_grid::ResizeEvent resized) { return Message(PaneResized{resized}); });
}

} // namespace

Element<Message> main_window_view(const State& state, const lib::SessionStore& sessions) {
    return element::column<Message>({title_bar(state), body(state, sessions)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::windows::tarvex_window
