#pragma once

#include "element/color.hpp"
#include "element/shared.hpp"
#include "element/style.hpp"
#include "lists/row_list.hpp"
#include "look/theme.hpp"
#include "styles/style_set.hpp"

namespace tarvex_ui::looks {

/// What a map editor window is drawn with.
struct MapEditorLook {
    tarvex_theme::look::Theme theme;
    tarvex_theme::styles::StyleSet styles;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> toolbar;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> dialog_title;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> dialog_body;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> dialog_shadow;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> backdrop;
    /// The inspector pane's ground.
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::ContainerStyle> panel;
    /// Field labels and section titles: the text at 60 % of its opacity.
    tarvex_toolkit::element::Color muted{};
    /// Counts and tags: the text at 45 %.
    tarvex_toolkit::element::Color faint{};
    /// The area list's scroll bar, drawn as the window's scroll areas draw theirs.
    tarvex_toolkit::lists::ListLook area_list;
};

/// The look a map editor has on `theme`.
[[nodiscard]] MapEditorLook make_map_editor_look(const tarvex_theme::look::Theme& theme);

} // namespace tarvex_ui::looks
