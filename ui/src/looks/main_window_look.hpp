#pragma once

#include "blocks/block_look.hpp"
#include "look/theme.hpp"
#include "looks/appearance.hpp"
#include "styles/style_set.hpp"

#include <memory>

namespace tarvex_ui::looks {

/// What a main window and the panes in it are drawn with: the theme of the chosen terminal
/// palette with its tweaks, and that theme's named styles.
struct MainWindowLook {
    tarvex_theme::look::Theme theme;
    tarvex_theme::styles::StyleSet styles;
    /// Account notices and the connect dialog's header: the header band's colours.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> notice;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> notice_button;
    /// The shared blocks' look (the empty window's state among them).
    blocks::BlockLook blocks;
    /// Floating panels: the update card (radius 6) and the connect dialog (radius 5).
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> card;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> dialog;
    /// The dialog's content under its header: only the lower corners rounded.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> dialog_body;
    /// The sessions' command input lines.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::TextInputStyle> command_input;
    /// Dims the whole window behind a dialog or card.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> backdrop;
};

/// The look for `appearance`. Built again only when the palette changes, so a
/// view may ask on every rebuild. GUI thread only.
[[nodiscard]] std::shared_ptr<const MainWindowLook> main_window_look(const Appearance& appearance);

} // namespace tarvex_ui::looks
