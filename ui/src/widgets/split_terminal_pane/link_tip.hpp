#pragma once

#include "canvas/frame.hpp"
#include "element/geometry.hpp"
#include "session/link_target.hpp"
#include "widgets/terminal_pane/paragraph.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <memory>
#include <optional>
#include <string>

namespace tarvex_ui::widgets::split_terminal_pane {

/// Characters of a link's target a tip shows before it cuts the rest off.
inline constexpr std::size_t kLinkTipCharacters = 200;

/// What a tip over `link` says: a web link's address as the browser would get it, or "send: "
/// and the command; nothing for a script's callback, which has no text to show. Controls and
/// format characters are made visible, so the tip shows what a click does, and the target is
/// cut after `kLinkTipCharacters` characters, with "…".
[[nodiscard]] std::optional<std::string>
link_tip_text(const tarvex_core::session::LinkTarget& link);

/// The tip over the link under a resting pointer.
struct LinkTip {
    tarvex_core::session::LinkTarget link;
    std::string text;
    /// Where the pointer came onto the link; the tip stays there.
    tarvex_toolkit::element::Point at;
    /// Laid out at the first draw, again when the room for it changes.
    std::shared_ptr<terminal_pane::TerminalParagraph> paragraph{};
};

/// Draws `tip` below its point (above it where there is no room), inside `bounds`.
void draw_link_tip(LinkTip& tip, const terminal_pane::TerminalLook& look,
                   tarvex_toolkit::canvas::Frame& frame, tarvex_toolkit::element::Rectangle bounds);

} // namespace tarvex_ui::widgets::split_terminal_pane
