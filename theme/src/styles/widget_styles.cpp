/*
 * Maps the colours of a theme onto the looks of containers, inputs, checkboxes, sliders, lists and
 * other widgets, each style being built fresh from the theme passed in. Small helpers hold what
 * several looks share, and interactive styles often build one base look and change only what a
 * status alters, such as the border colour. Some styles build on others: the floating panel on the
 * panel, the command input on the text input, and markdown on the code block, so a change to one
 * reaches the other.
 */
#include "styles/widget_styles.hpp"

#include "look/theme.hpp"

namespace tarvex_theme::styles {

namespace {

using element::Border;
using element::Color;
using element::Radius;

// Placeholders, muted text and a disabled input's value keep this share of the text opacity.
constexpr double kFadedTextAlpha = 0.4;

Border thin_border(Color color, double radius) {
    return {.color = color, .width = 1, .radius = Radius::all(radius)};
}

element::SliderLook slider_look(const look::Theme& theme, double lighten) {
    constexpr float kRailWidth = 4;
    // Half the rail's width, which rounds its ends fully.
    constexpr float kRailRadius = 2;
    constexpr float kHandleRadius = 6;
    const Color filled = theme.accent.lighten(lighten);
    return {.rail_filled = filled,
            .rail_unfilled = theme.border,
            .rail_width = kRailWidth,
            .rail_radius = kRailRadius,
            .handle_radius = kHandleRadius,
            .handle_color = filled,
            .handle_border = {}};
}

// The border colour is the one thing that tells idle from hovered and open; everything else is
// shared.
element::PickListLook pick_list_look(const look::Theme& theme, Color border) {
    constexpr double kRadius = 2;
    return {.text_color = theme.text,
            .placeholder_color = theme.text.scale_alpha(kFadedTextAlpha),
            .handle_color = theme.text,
            .background = theme.surface,
            .border = thin_border(border, kRadius)};
}

element::ContainerStyle framed(const element::Background& background, const Border& border) {
    return {.text_color = std::nullopt,
            .background = background,
            .border = border,
            .shadow = {},
            .snap = true};
}

} // namespace

// `snap` is the only field set and the others keep their defaults, so no theme is needed.
element::ContainerStyle container_transparent() { return {.snap = true}; }

element::ContainerStyle container_panel(const look::Theme& theme) {
    return framed(theme.panel_background, theme.panel_border);
}

element::ContainerStyle container_floating_panel(const look::Theme& theme) {
    element::ContainerStyle style = container_panel(theme);
    style.shadow = theme.panel_shadow;
    return style;
}

element::ContainerStyle container_backdrop(const look::Theme& theme) {
    // Scales the background's own alpha: an opaque background ends at 0.55, one at 0.8 ends at
    // 0.44.
    constexpr double kBackdropAlpha = 0.55;
    return {.text_color = std::nullopt,
            .background = theme.background.scale_alpha(kBackdropAlpha),
            .border = {},
            .shadow = {},
            .snap = false};
}

element::ContainerStyle container_header(const look::Theme& theme) {
    return framed(theme.header_background, theme.header_border);
}

element::ContainerStyle container_code_block(const look::Theme& theme) {
    constexpr double kRadius = 4;
    return {.text_color = std::nullopt,
            .background = theme.surface,
            .border = thin_border(theme.border, kRadius),
            .shadow = {},
            .snap = false};
}

tarvex_toolkit::markdown::Style markdown_style(const look::Theme& theme) {
    // Only the two fields below come from the theme; the rest stay as the Style type initialises
    // them.
    tarvex_toolkit::markdown::Style style;
    style.table_separator = theme.border;
    style.code_block = container_code_block(theme);
    return style;
}

// Scales the alpha instead of replacing it, so theme text already at 0.5 becomes 0.2.
Color muted_text_color(const look::Theme& theme) { return theme.text.scale_alpha(kFadedTextAlpha); }

Color error_text_color(const look::Theme& theme) { return theme.danger; }

element::RuleStyle rule_style(const look::Theme& theme) {
    return {.color = theme.divider, .width = 1, .radius = {}};
}

element::TextInputStyle text_input_style(const look::Theme& theme) {
    constexpr double kRadius = 2;
    // Hovered reuses this look unchanged, so the pointer alone changes nothing; the accent border
    // is kept for focus.
    const element::TextInputLook active{.background = theme.background,
                                        .border = thin_border(theme.border, kRadius),
                                        .placeholder = theme.text.scale_alpha(kFadedTextAlpha),
                                        .value = theme.text,
                                        .selection = theme.accent};
    element::TextInputLook focused = active;
    focused.border.color = theme.accent;
    element::TextInputLook disabled = active;
    disabled.background = theme.disabled_background;
    disabled.value = theme.text.scale_alpha(kFadedTextAlpha);
    return {.active = active, .hovered = active, .focused = focused, .disabled = disabled};
}

element::TextInputStyle command_input_style(const look::Theme& theme) {
    element::TextInputStyle style = text_input_style(theme);
    // The disabled look is not in this list and so keeps the text input's colours. Borders are
    // untouched too, so focus still shows the accent.
    for (element::TextInputLook* look : {&style.active, &style.hovered, &style.focused}) {
        look->background = theme.input_background;
        look->placeholder = theme.input_text.scale_alpha(kFadedTextAlpha);
        look->value = theme.input_text;
    }
    return style;
}

element::TextInputStyle text_editor_style(const look::Theme& theme) {
    const element::TextInputLook look{.background = theme.surface,
                                      .border = thin_border(theme.border, 0),
                                      .placeholder = theme.text.scale_alpha(kFadedTextAlpha),
                                      .value = theme.text,
                                      .selection = theme.accent};
    // One look for all four statuses: the style shows neither focus nor disabling. The radius of 0
    // gives the editor square corners.
    return {.active = look, .hovered = look, .focused = look, .disabled = look};
}

element::CheckboxStyle checkbox_style(const look::Theme& theme) {
    constexpr double kRadius = 2;
    // The check mark lies on the accent.
    const auto looks = [&](Color box) {
        // Checked and unchecked differ only in the box colour passed in; the mark has the same
        // colour in both, the one meant for the accent.
        const element::CheckboxLook idle{.background = box,
                                         .icon_color = theme.accent_text,
                                         .border = thin_border(theme.border, kRadius),
                                         .text_color = theme.text};
        element::CheckboxLook hovered = idle;
        hovered.border.color = theme.accent;
        return element::CheckboxLooks{.idle = idle, .hovered = hovered, .disabled = idle};
    };
    return {.checked = looks(theme.accent), .unchecked = looks(theme.surface)};
}

element::CheckboxStyle radio_style(const look::Theme& theme) {
    // One look serves checked and unchecked in every status, so these colours alone do not tell
    // the two apart.
    const element::CheckboxLook look{.background = Color::white(),
                                     .icon_color = theme.accent,
                                     .border = {.color = theme.accent, .width = 0, .radius = {}},
                                     .text_color = std::nullopt};
    const element::CheckboxLooks looks{.idle = look, .hovered = look, .disabled = look};
    return {.checked = looks, .unchecked = looks};
}

element::SliderStyle slider_style(const look::Theme& theme) {
    // Each look lightens the theme's accent afresh, so dragged is 0.3 from the accent itself, not
    // 0.3 on top of the hovered 0.15.
    constexpr double kHoveredLighten = 0.15;
    constexpr double kDraggedLighten = 0.3;
    return {.idle = slider_look(theme, 0),
            .hovered = slider_look(theme, kHoveredLighten),
            .dragged = slider_look(theme, kDraggedLighten)};
}

element::ProgressBarStyle progress_bar_style(const look::Theme& theme) {
    return {.track = theme.background, .bar = Color::white(), .border = {}};
}

element::PickListStyle pick_list_style(const look::Theme& theme) {
    // Used for both hovered and open, so an open list keeps its accent border after the pointer
    // leaves it.
    const element::PickListLook hovered = pick_list_look(theme, theme.accent);
    return {.idle = pick_list_look(theme, theme.border),
            .hovered = hovered,
            .open = hovered,
            .menu = {.background = theme.surface,
                     .border = thin_border(theme.border, 0),
                     .text_color = theme.text,
                     .selected_text_color = theme.accent_text,
                     .selected_background = theme.accent}};
}

element::ScrollableStyle scrollable_style(const look::Theme& theme) {
    const element::ScrollbarLook bar{
        .rail = std::nullopt, .rail_border = {}, .scroller = theme.accent, .scroller_border = {}};
    return {.container = {}, .idle = bar, .hovered = bar, .dragged = bar};
}

element::PaneGridStyle pane_grid_style(const look::Theme& theme) {
    constexpr double kRegionAlpha = 0.3;
    constexpr float kLineWidth = 2;
    // The region takes 0.3 of the accent's alpha, so the panes beneath an opaque accent stay
    // visible; its outline and the split line use the accent unscaled.
    return {.hovered_region = theme.accent.scale_alpha(kRegionAlpha),
            .hovered_region_border = {.color = theme.accent, .width = kLineWidth, .radius = {}},
            .split_color = theme.accent,
            .split_width = kLineWidth};
}

} // namespace tarvex_theme::styles
