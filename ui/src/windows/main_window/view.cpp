/*
 * Builds the element tree of a main window from its State, the session records and the looks,
 * changing none of them; what the user does comes back as Message values. main_window_view puts
 * the title bar, the account notices and either the pane grid or the empty state in a column, then
 * lays the connect dialog, the update card and the resize handles over it in that order. The title
 * bar, the connect dialog and the pane frames have message types of their own, which are mapped to
 * Message where they join the tree.
 */
#include "components/connect_dialog/view.hpp"

#include "blocks/dialog_frame.hpp"
#include "blocks/empty_state.hpp"
#include "icons/icon_font.hpp"
#include "pane_grid/view.hpp"
#include "sessions/session_pane_frame.hpp"
#include "widgets/icons/icon_set.hpp"
#include "windows/main_window/resize_handles.hpp"
#include "windows/main_window/view.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::main_window {
namespace {

namespace element = tarvex_toolkit::element;
namespace pane_grid = tarvex_toolkit::pane_grid;
namespace pfm = sessions::pane_frame_message;
using element::Alignment;
using element::Color;
using element::Element;
using element::Length;
using element::Padding;
using widgets::icons::Icon;
using Look = looks::MainWindowLook;
using TitleElement = Element<TitleBarMessage>;

constexpr double kTitleBarHeight = 42;
constexpr double kTitleBarIconSize = 16;
constexpr double kWindowIconSize = 14;
constexpr double kTitleTextSize = 14;
constexpr double kNoticeTextSize = 13;
constexpr double kNoticeButtonTextSize = 12;
// The title bar's pictures and name keep one grey whatever the palette.
const Color kTitleBarGrey = Color::rgb(92 / 255.0, 92 / 255.0, 92 / 255.0);

// Styled as a link like the window buttons, not as a toolbar button, because it stays in the bar
// when the toolbar's buttons are gone.
TitleElement title_bar_menu_button(const Look& look) {
    return element::button<TitleBarMessage>(
               widgets::icons::icon_image(Icon::Menu, kTitleBarIconSize, kTitleBarGrey))
        .id("title-menu")
        .padding(Padding::axes(4, 8))
        .style(look.styles.link)
        .on_press(TitleBarMessage::MenuPressed);
}

TitleElement toolbar_text_button(std::string label, std::string id, TitleBarMessage message,
                                 const Look& look) {
    return element::button<TitleBarMessage>(element::text(std::move(label)).size(kTitleTextSize))
        .id(std::move(id))
        .padding(Padding::axes(4, 10))
        .style(look.styles.toolbar)
        .on_press(message);
}

TitleElement window_icon_button(Icon icon, std::string id, TitleBarMessage message,
                                const Look& look) {
    return element::button<TitleBarMessage>(
               widgets::icons::icon_image(icon, kWindowIconSize, kTitleBarGrey))
        .id(std::move(id))
        .padding(Padding::axes(4, 8))
        .style(look.styles.link)
        .on_press(message);
}

// An empty area that fills the room left in the bar, which pushes the window buttons to the far
// end. It stands in for the title bar a frameless window lacks: a press starts moving the window,
// and a double click does the same as the maximize button.
TitleElement title_bar_drag_area() {
    return element::mouse_area<TitleBarMessage>(element::space(element::fill, element::fill))
        .id("title-drag-area")
        .on_press(TitleBarMessage::MoveWindow)
        .on_double_click(TitleBarMessage::ToggleMaximize);
}

// The maximized flag only chooses the picture of the middle button. Its id and message stay the
// same, since ToggleMaximize works in both directions.
TitleElement window_control_buttons(bool maximized, const Look& look) {
    return element::row<TitleBarMessage>(
               {window_icon_button(Icon::Minimize, "window-minimize", TitleBarMessage::Minimize,
                                   look),
                window_icon_button(maximized ? Icon::Restore : Icon::Maximize, "window-maximize",
                                   TitleBarMessage::ToggleMaximize, look),
                window_icon_button(Icon::Close, "window-close", TitleBarMessage::CloseWindow,
                                   look)})
        .spacing(2);
}

// The buttons speak TitleBarMessage, and the map at the end wraps each one in a TitleBar message,
// which main_window_update hands to its own title_bar function.
Element<Message> title_bar(const State& state, const sessions::SessionRecords& sessions,
                           const Look& look) {
    // Comes first in both modes, because this button is what switches between them.
    std::vector<TitleElement> items{title_bar_menu_button(look)};
    const bool menu_mode = state.layout.show_hidden;
    // Menu mode is the layout's show_hidden flag, so the toolbar and the hidden panes appear and
    // vanish together.
    if (menu_mode) {
        items.push_back(toolbar_text_button("Connect", "toolbar-connect",
                                            TitleBarMessage::ConnectPressed, look));
        const auto& active = state.layout.active_session;
        // Both buttons act on the active session's record, so they are offered only while that
        // record exists. An active id alone is not enough, as it may name a session the records do
        // not hold. The update checks this again when the button is pressed.
        if (active && sessions.contains(*active)) {
            items.push_back(toolbar_text_button("Automations", "toolbar-automations",
                                                TitleBarMessage::AutomationsPressed, look));
            items.push_back(toolbar_text_button("Map Editor", "toolbar-map-editor",
                                                TitleBarMessage::MapEditorPressed, look));
        }
        items.push_back(toolbar_text_button("Settings", "toolbar-settings",
                                            TitleBarMessage::SettingsPressed, look));
    } else {
        // Outside menu mode the name takes the place of the toolbar's buttons.
        items.push_back(element::text("tarvex").size(kTitleTextSize).color(kTitleBarGrey));
    }
    items.push_back(title_bar_drag_area());
    items.push_back(window_control_buttons(state.maximized, look));
    return element::row<TitleBarMessage>(std::move(items))
        .id("title-bar")
        .spacing(menu_mode ? 4 : 10)
        .padding(5)
        .align_y(Alignment::Center)
        .width(element::fill)
        .height(Length::fixed(kTitleBarHeight))
        .into()
        .map([](TitleBarMessage message) { return Message(TitleBar{message}); });
}

// A strip with a text and one button, used for the account notices above the panes. The caller
// gives the message the button sends; the strip cannot be dismissed and goes away only when a
// later view no longer includes it.
Element<Message> notice(std::string id, std::string text, std::string button_label, Message pressed,
                        const Look& look) {
    return element::container<Message>(
               element::row<Message>(
                   {element::text(std::move(text)).size(kNoticeTextSize),
                    element::button<Message>(
                        element::text(std::move(button_label)).size(kNoticeButtonTextSize))
                        .padding(Padding::axes(2, 8))
                        .style(look.notice_button)
                        .on_press(std::move(pressed))})
                   .spacing(12)
                   .align_y(Alignment::Center))
        .id(std::move(id))
        .padding(Padding::axes(6, 12))
        .style(look.notice);
}

// Shown in place of the pane grid while the layout has none. Its button sends the title bar's
// ConnectPressed, so it opens the dialog in the same way as the toolbar, and also works outside
// menu mode, where the toolbar is not shown.
Element<Message> empty_state(const Look& look) {
    return blocks::empty_state<Message>(look.blocks,
                                        {.id = "empty-state",
                                         .icon = tarvex_theme::icons::kLightning,
                                         .title = "No active sessions",
                                         .detail = "Choose a server and profile to connect.",
                                         .action = blocks::EmptyStateAction<Message>{
                                             .id = "empty-connect",
                                             .label = "Connect to a server",
                                             .press = TitleBar{TitleBarMessage::ConnectPressed}}});
}

// The dialog's view is drawn by its own component. Its messages are wrapped in
// ConnectDialogMessage here, so that the update can pass them back to that component together with
// the dialog's state.
Element<Message> connect_dialog(const connect::State& dialog, const Look& look) {
    auto header = element::container<Message>(element::text("Connect"))
                      .width(element::fill)
                      .height(Length::fixed(34))
                      .align_x(Alignment::Center)
                      .align_y(Alignment::Center)
                      .style(look.notice);
    auto content = element::container<Message>(
                       connect::connect_dialog_view(dialog, connect::connect_styles(look))
                           .map([](connect::Message message) {
                               return Message(ConnectDialogMessage{std::move(message)});
                           }))
                       .width(element::fill)
                       .height(element::fill)
                       .style(look.dialog_body);
    // The card has a fixed size and the header a fixed height, so the content, which fills the
    // rest, gets 600 - 34 = 566 pixels in height.
    auto card = element::container<Message>(
                    element::column<Message>({std::move(header), std::move(content)}))
                    .id("connect-card")
                    .width(Length::fixed(800))
                    .height(Length::fixed(600))
                    .style(look.dialog);
    // CloseConnectDialog is what the frame around the card sends; it drops the dialog's state at
    // once, without asking the dialog's own update.
    return blocks::dialog_frame<Message>("connect-backdrop", std::move(card), CloseConnectDialog{},
                                         look.backdrop);
}

// Offers three answers to a new version: visit the download page, be reminded later, or skip this
// version. Each one goes to the application as a request, so this window keeps nothing about the
// choice, and the card stays until the account snapshot no longer offers a version.
Element<Message> update_card(const std::string& version, const Look& look) {
    auto later = element::button<Message>(element::text("Remind me later").size(12))
                     .id("update-later")
                     .padding(Padding::axes(6, 12))
                     .style(look.notice_button)
                     .on_press(RemindUpgradeLater{});
    auto skip = element::button<Message>(element::text("Skip this version").size(12))
                    .id("update-skip")
                    .padding(Padding::axes(6, 12))
                    .style(look.styles.link)
                    .on_press(SkipUpgradeVersion{});
    auto column = element::column<Message>(
                      {element::text("An update is available").size(18),
                       element::text("tarvex " + version + " is ready to download.").size(13),
                       element::button<Message>(element::text("Visit download page").size(13))
                           .id("update-visit")
                           .padding(Padding::axes(8, 18))
                           .style(look.styles.primary)
                           .on_press(OpenDownloadPage{}),
                       element::text(std::string(kDownloadPageUrl)).size(11),
                       element::row<Message>({std::move(later), std::move(skip)}).spacing(10)})
                      .spacing(14)
                      .align_x(Alignment::Center);
    auto card = element::container<Message>(std::move(column))
                    .id("update-card")
                    .width(Length::fixed(380))
                    .padding(24)
                    .style(look.card);
    // The frame sends the same message as the "Remind me later" button, so dismissing the card
    // does not skip the version.
    return blocks::dialog_frame<Message>("update-backdrop", std::move(card), RemindUpgradeLater{},
                                         look.backdrop);
}

// Turns what a pane's frame sends into this window's messages. Hiding a pane is the window's own
// affair and is applied to its layout; everything else belongs to a session and keeps that
// session's id, by which session_message routes it.
Message from_pane_frame(sessions::PaneFrameMessage message) {
    if (auto* hide = std::get_if<pfm::TogglePaneHidden>(&message)) {
        return TogglePaneHidden{hide->pane};
    }
    // Any message other than the hide toggle is taken to be a session's; std::get would throw on a
    // further kind, so a new alternative needs its own branch above.
    auto& session = std::get<pfm::Session>(message);
    return Session{session.session, std::move(session.message)};
}

// The grid is built with the view, so the layout callback keeps no reference to the state.
Element<Message> pane_grid_element(const State& state, const sessions::SessionRecords& sessions,
                                   const looks::WindowLooks& looks) {
    // The grid is dereferenced below without a test, so this may be called only while
    // state.layout.grid is set, as main_window_view makes sure. The looks' appearance must be set
    // too.
    const looks::Appearance& appearance = *looks.appearance;
    const bool hide_pane_headers = appearance.hide_pane_headers;
    // The part of the window's state that a pane's frame depends on, gathered once and used for
    // each pane in the grid.
    const sessions::PaneFrameWindow window{.active_session = state.layout.active_session,
                                           .hidden_panes = state.layout.hidden_panes,
                                           .show_hidden = state.layout.show_hidden,
                                           .hide_pane_headers = hide_pane_headers};
    // The callback that follows captures this function's locals by reference, so it must have run
    // for the last time before the function returns. The event callbacks further down capture by
    // value or nothing and may be kept.
    return pane_grid::PaneGrid<Message>(
               *state.layout.grid,
               [&](pane_grid::PaneId, const sessions::SessionPaneId& pane, bool) {
                   auto content = sessions::session_pane_view(pane, sessions, window, appearance);
                   // Body, title and controls each carry pane frame messages and are mapped one by
                   // one. A missing title or missing controls stay missing, rather than becoming
                   // an empty element.
                   return pane_grid::Content<Message>{
                       .body = content.body.map(from_pane_frame),
                       .title = content.title ? std::optional(content.title->map(from_pane_frame))
                                              : std::nullopt,
                       .controls = content.controls
                                       ? std::optional(content.controls->map(from_pane_frame))
                                       : std::nullopt,
                       .title_padding = content.title_padding,
                       .title_style = content.title_style,
                       .style = content.style,
                       .key = content.key};
               })
        .spacing(4)
        .min_size(50)
        .leeway(8)
        .style(looks.main_window->styles.pane_grid)
        .on_click([headers = hide_pane_headers ? PaneHeaders::Hidden
                                               : PaneHeaders::Shown](pane_grid::PaneId pane) {
            // The click carries whether headers were shown when the grid was built, because the
            // update has no access to the appearance and needs this to decide whether the click
            // ends menu mode.
            return Message(PaneClicked{pane, headers});
        })
        .on_drag([](pane_grid::DragEvent dragged) { return Message(PaneDragged{dragged}); })
        .on_resize([](pane_grid::ResizeEvent resized) { return Message(PaneResized{resized}); })
        .on_receive([](pane_grid::Received received) { return Message(PaneReceived{received}); });
}

} // namespace

// Reads the account through its pointer without a test, relying on the state's rule that it is
// never null. The looks' main_window must be set as well.
Element<Message> main_window_view(const State& state, const sessions::SessionRecords& sessions,
                                  const looks::WindowLooks& looks) {
    const auto& look = looks.main_window;
    const auto& account = state.account;
    std::vector<Element<Message>> main{title_bar(state, sessions, *look)};
    // Someone who is not signed in has no email to verify, so the flag counts only together with
    // signed_in. This notice and the next are independent, and both can be shown at once.
    if (account->signed_in && !account->email_verified) {
        main.push_back(notice("notice-verify-email",
                              "Verify your email to use cloud features (friends, sharing, sync).",
                              "Open Settings", OpenSettings{}, *look));
    }
    if (account->out_of_date) {
        main.push_back(
            notice("notice-out-of-date",
                   "tarvex is out of date \u2014 a newer version is required for some features.",
                   "\nGet it at " + std::string(kDownloadPageUrl), OpenDownloadPage{}, *look));
    }
    if (state.layout.grid) {
        // The grid fills the area; the update learns the area's size to place dropped panes.
        main.push_back(element::responsive<Message>([grid = pane_grid_element(
                                                         state, sessions, looks)](element::Size) {
                           // The size passed in is not used, as the grid is the same for any size.
                           // The lambda owns the grid and is not mutable, so each call returns a
                           // copy and the captured one remains for the next call.
                           return grid;
                       }).on_resize([](element::Size size) {
                             return Message(GridResized{size});
                         }).id("pane-grid-area"));
    } else {
        // Without a grid there is no responsive area either, so no GridResized is sent while the
        // empty state is shown.
        main.push_back(empty_state(*look));
    }
    // From here on each layer wraps the window built so far in a stack whose later child lies on
    // top, so the order of the steps below is the order of the layers.
    Element<Message> window =
        element::column<Message>(std::move(main)).width(element::fill).height(element::fill);
    if (state.connect_dialog) {
        window = element::stack<Message>(
            {std::move(window), connect_dialog(*state.connect_dialog, *look)});
    }
    // Laid over the connect dialog when both are present, so the offer is answered first; the
    // dialog's state is untouched beneath it.
    if (account->offered_upgrade_version) {
        window = element::stack<Message>(
            {std::move(window), update_card(*account->offered_upgrade_version, *look)});
    }
    // Added last, so that the edges can still be grabbed while a dialog or the update card covers
    // the window. A maximized window gets no handles.
    if (!state.maximized) {
        window = element::stack<Message>({std::move(window), resize_handles()});
    }
    return window;
}

} // namespace tarvex_ui::windows::main_window
