#pragma once

#include "blocks/block_look.hpp"
#include "element/shared.hpp"
#include "element/style.hpp"
#include "lists/row_list.hpp"
#include "look/theme.hpp"

namespace tarvex_ui::looks {

/// What an automations window is drawn with: the blocks' look and the window's own styles.
struct AutomationsLook {
    blocks::BlockLook blocks;
    /// The window body and the sidebar: a faint wash of the panel colour at the top.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> body;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> sidebar;
    /// The bar that holds a navigation back while edits are unsaved.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> unsaved_bar;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> chip;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> chip_selected;
    /// A star of the rating control: a small bordered chip, so the row reads as buttons to
    /// press rather than as a rating.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> star_chip;
    /// The rating star, in the terminal palette's output colour: the one colour of these
    /// windows that follows the chosen theme.
    tarvex_toolkit::element::Color rating_star;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> stat_tile;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> create_tile;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ButtonStyle> create_tile_quiet;
    /// The outline around a dependency's "DEP" badge.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> outlined_badge;
    /// The editor frames (item script, module source).
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> editor_frame;
    /// The row lists' scroll bar, drawn as the window's scroll areas draw theirs.
    tarvex_toolkit::lists::ListLook rows;
};

/// The look an automations window has on `theme`, its stars in the default palette's output
/// colour.
[[nodiscard]] AutomationsLook make_automations_look(const tarvex_theme::look::Theme& theme);

} // namespace tarvex_ui::looks
