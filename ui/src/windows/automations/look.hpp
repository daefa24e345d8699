#pragma once

#include "blocks/block_look.hpp"
#include "element/shared.hpp"
#include "element/style.hpp"
#include "lists/row_list.hpp"

#include <memory>

namespace tarvex_ui::windows::automations {

namespace element = tarvex_toolkit::element;

/// What an automations window is drawn with: the blocks' look and the window's own styles,
/// built once from the theme.
struct AutomationsLook {
    blocks::BlockLook blocks;
    /// The window body and the sidebar: a faint wash of the panel colour at the top.
    element::Shared<element::ContainerStyle> body;
    element::Shared<element::ContainerStyle> sidebar;
    /// The bar that holds a navigation back while edits are unsaved.
    element::Shared<element::ContainerStyle> unsaved_bar;
    element::Shared<element::ButtonStyle> chip;
    element::Shared<element::ButtonStyle> chip_selected;
    element::Shared<element::ButtonStyle> stat_tile;
    element::Shared<element::ButtonStyle> create_tile;
    element::Shared<element::ButtonStyle> create_tile_quiet;
    /// The outline around a dependency's "DEP" badge.
    element::Shared<element::ContainerStyle> outlined_badge;
    /// The editor frames (item script, module source).
    element::Shared<element::ContainerStyle> editor_frame;
    /// The row lists' scroll bar, drawn as the window's scroll areas draw theirs.
    tarvex_toolkit::lists::ListLook rows;
};

/// The look of automations windows: the default design, which other windows keep too.
[[nodiscard]] std::shared_ptr<const AutomationsLook> automations_look();

} // namespace tarvex_ui::windows::automations
