#pragma once

#include "element/style.hpp"
#include "markdown/look.hpp"

namespace tarvex_theme::look {
struct Theme;
}

// The default look of each widget kind under a theme. Text has no style of its own: it
// inherits the surrounding text colour.
namespace tarvex_theme::styles {

namespace element = tarvex_toolkit::element;

/// Transparent: no background, text colour, border or shadow; snapped to whole pixels.
[[nodiscard]] element::ContainerStyle container_transparent();
/// Framed panels, dialogs and cards: the theme's panel background and border.
[[nodiscard]] element::ContainerStyle container_panel(const look::Theme& theme);
/// A panel floating over other content: `container_panel` with the theme's panel shadow.
[[nodiscard]] element::ContainerStyle container_floating_panel(const look::Theme& theme);
/// A window's header band.
[[nodiscard]] element::ContainerStyle container_header(const look::Theme& theme);
/// The window's base colour, translucent, over everything behind an overlay.
[[nodiscard]] element::ContainerStyle container_backdrop(const look::Theme& theme);
/// A code block of rendered markdown: a recessed surface with a thin rounded border.
[[nodiscard]] element::ContainerStyle container_code_block(const look::Theme& theme);
/// Tables get the theme's border colour for separators; code blocks `container_code_block`.
[[nodiscard]] tarvex_toolkit::markdown::Style markdown_style(const look::Theme& theme);

/// Secondary text: the theme's text colour at 40 % of its opacity.
[[nodiscard]] element::Color muted_text_color(const look::Theme& theme);
/// Text reporting a failure.
[[nodiscard]] element::Color error_text_color(const look::Theme& theme);

[[nodiscard]] element::RuleStyle rule_style(const look::Theme& theme);
/// Single-line input; focused (hovered or not) takes the accent border.
[[nodiscard]] element::TextInputStyle text_input_style(const look::Theme& theme);
/// The session's command input line: the theme's input colours, the accent's border in focus.
[[nodiscard]] element::TextInputStyle command_input_style(const look::Theme& theme);
/// Multi-line editor; the same in every status.
[[nodiscard]] element::TextInputStyle text_editor_style(const look::Theme& theme);
/// A disabled checkbox looks like an idle one.
[[nodiscard]] element::CheckboxStyle checkbox_style(const look::Theme& theme);
/// The same in every status and whether picked or not: the dot shows the choice.
[[nodiscard]] element::CheckboxStyle radio_style(const look::Theme& theme);
/// Handle and filled rail in the accent, lightened 15 % when hovered and 30 % while dragged.
[[nodiscard]] element::SliderStyle slider_style(const look::Theme& theme);
[[nodiscard]] element::ProgressBarStyle progress_bar_style(const look::Theme& theme);
/// Includes the drop-down menu's look.
[[nodiscard]] element::PickListStyle pick_list_style(const look::Theme& theme);
[[nodiscard]] element::ScrollableStyle scrollable_style(const look::Theme& theme);
[[nodiscard]] element::PaneGridStyle pane_grid_style(const look::Theme& theme);

} // namespace tarvex_theme::styles
