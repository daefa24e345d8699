#pragma once

#include "element/element.hpp"
#include "looks/appearance.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::sessions {

/// What a consent prompt shows of a server's command: each command that will be sent, cut at
/// every line end but a closing one (CR LF, CR or LF, see `link_command_lines`) and at the command
/// separator (line ends alone when it is empty), with control and format characters made visible
/// and leading, trailing and repeated spaces marked, so nothing the server sent can hide in the
/// prompt or reorder what it shows.
[[nodiscard]] std::vector<std::string> consent_pieces(std::string_view command,
                                                      std::string_view separator);

/// How the session's terminals look with `appearance`: its font and metrics, and colours
/// resolved in its effective palette (theme plus tweaks), keyed by its generation.
[[nodiscard]] widgets::terminal_pane::TerminalLook
terminal_look_of(const looks::Appearance& appearance);

/// One terminal of a session, as its views show it.
struct SessionTerminal {
    SharedBuffer buffer;
    SharedSelection selection;
    /// Page key presses that scroll it; 0 for a terminal the input line does not scroll.
    std::int64_t pages = 0;
};

/// A terminal of the session; its links are clickable once the runtime is ready to carry
/// them out.
[[nodiscard]] tarvex_toolkit::element::Element<SessionMessage>
session_terminal_view(const SessionRecord& record, const looks::Appearance& appearance,
                      SessionTerminal terminal);

/// The main pane's body: the terminal (links clickable once the runtime is ready), the input
/// line with its hotkeys, history keys and the page keys that scroll the terminal, the notice
/// bar and the consent prompt. Pure.
[[nodiscard]] tarvex_toolkit::element::Element<SessionMessage>
session_content_view(const SessionRecord& record, const looks::Appearance& appearance);

} // namespace tarvex_ui::sessions
