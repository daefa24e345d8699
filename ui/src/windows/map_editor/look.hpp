#pragma once

#include "element/color.hpp"
#include "element/shared.hpp"
#include "element/style.hpp"
#include "look/theme.hpp"
#include "styles/style_set.hpp"

namespace tarvex_ui::windows::map_editor {

namespace element = tarvex_toolkit::element;

/// What every map editor window is drawn with: the default look, whatever the palette.
struct MapEditorLook {
    tarvex_theme::look::Theme theme;
    tarvex_theme::styles::StyleSet styles;
    element::Shared<element::ContainerStyle> toolbar;
    element::Shared<element::ContainerStyle> dialog_title;
    element::Shared<element::ContainerStyle> dialog_body;
    element::Shared<element::ContainerStyle> dialog_shadow;
    element::Shared<element::ContainerStyle> backdrop;
    /// The inspector pane's ground.
    element::Shared<element::ContainerStyle> panel;
    /// Field labels and section titles: the text at 60 % of its opacity.
    element::Color muted{};
    /// Counts and tags: the text at 45 %.
    element::Color faint{};
};

/// Built on first use; GUI thread only.
[[nodiscard]] const MapEditorLook& map_editor_look();

} // namespace tarvex_ui::windows::map_editor
