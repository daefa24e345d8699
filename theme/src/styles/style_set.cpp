/*
 * Computes the button, container and widget styles of a theme in one go, then hands out the button
 * ones by variant. make_style_set calls the builders of button_styles and widget_styles and stores
 * their results, many of them in Shared handles. StyleSet::button only selects a stored handle, so
 * looking a style up computes nothing.
 */
#include "styles/style_set.hpp"

#include "look/theme.hpp"
#include "styles/widget_styles.hpp"

namespace tarvex_theme::styles {

// Returns a reference to a member, so it is valid only as long as this StyleSet lives.
const element::Shared<element::ButtonStyle>& StyleSet::button(ButtonVariant variant) const {
    switch (variant) {
    case ButtonVariant::Primary:
        return primary;
    case ButtonVariant::Secondary:
        return secondary;
    case ButtonVariant::Subtle:
        return subtle;
    case ButtonVariant::Link:
        return link;
    case ButtonVariant::Selected:
        return selected;
    case ButtonVariant::Toolbar:
        return toolbar;
    case ButtonVariant::Tab:
        return tab;
    case ButtonVariant::ListRow:
        return list_row;
    case ButtonVariant::ListRowSelected:
        return list_row_selected;
    case ButtonVariant::ToolbarActive:
        return toolbar_active;
    }
    // Matches the fallback of button_style: a value outside the enumerators gets the primary look
    // in both.
    return primary;
}

StyleSet make_style_set(const look::Theme& theme) {
    // Designated initialisers must follow the declaration order in StyleSet. A field left out here
    // still compiles and keeps its `{}` default, so a new variant needs a field, an entry here and
    // a case in button().
    return {.primary = button_style(theme, ButtonVariant::Primary),
            .secondary = button_style(theme, ButtonVariant::Secondary),
            .subtle = button_style(theme, ButtonVariant::Subtle),
            .link = button_style(theme, ButtonVariant::Link),
            .selected = button_style(theme, ButtonVariant::Selected),
            .toolbar = button_style(theme, ButtonVariant::Toolbar),
            .tab = button_style(theme, ButtonVariant::Tab),
            .list_row = button_style(theme, ButtonVariant::ListRow),
            .list_row_selected = button_style(theme, ButtonVariant::ListRowSelected),
            .toolbar_active = button_style(theme, ButtonVariant::ToolbarActive),
            .transparent = container_transparent(),
            .panel = container_panel(theme),
            .floating_panel = container_floating_panel(theme),
            .backdrop = container_backdrop(theme),
            .header = container_header(theme),
            .code_block = container_code_block(theme),
            .text_input = text_input_style(theme),
            .text_editor = text_editor_style(theme),
            .checkbox = checkbox_style(theme),
            .radio = radio_style(theme),
            .slider = slider_style(theme),
            .pick_list = pick_list_style(theme),
            .scrollable = scrollable_style(theme),
            .markdown = markdown_style(theme),
            .rule = rule_style(theme),
            .progress_bar = progress_bar_style(theme),
            .pane_grid = pane_grid_style(theme)};
}

} // namespace tarvex_theme::styles
