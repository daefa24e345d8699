#pragma once

#include "looks/appearance.hpp"
#include "pane_grid/view.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"

#include <optional>
#include <set>
#include <variant>

namespace tarvex_ui::sessions {

namespace pane_frame_message {
/// A message of the pane's session: its body, or the main pane's connect and close buttons.
struct Session {
    SessionId session = 0;
    SessionMessage message;
};
/// The eye button of the pane's title bar.
struct TogglePaneHidden {
    SessionPaneId pane;
};
} // namespace pane_frame_message

/// What the frame of a session pane sends; the main window maps it into its own messages.
using PaneFrameMessage =
    std::variant<pane_frame_message::Session, pane_frame_message::TogglePaneHidden>;

/// What a pane's frame reads of the window that shows it. Borrows `hidden_panes`.
struct PaneFrameWindow {
    std::optional<SessionId> active_session;
    const std::set<SessionPaneId>& hidden_panes;
    /// The window's menu mode: every pane has a title bar.
    bool show_hidden = false;
    /// The user's setting; with it on, a pane outside menu mode gets a title bar only when its
    /// script asked for one always.
    bool hide_pane_headers = false;
};

/// What one pane of a main window's pane grid shows: its body (the main pane's terminal and
/// input line, or another pane's terminal and script widgets), a cover when it is hidden, and,
/// when the header rule allows, a title bar with the session's name and buttons. A pane whose
/// session is gone is an empty element without title bar. Pure; the body borrows the pane's
/// buffers until the toolkit drops the elements.
[[nodiscard]] tarvex_toolkit::pane_grid::Content<PaneFrameMessage>
session_pane_view(SessionPaneId pane, const SessionRecords& sessions, const PaneFrameWindow& window,
                  const looks::Appearance& appearance);

} // namespace tarvex_ui::sessions
