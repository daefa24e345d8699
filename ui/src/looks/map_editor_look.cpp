/*
 * Derives everything a map editor window draws with from one theme. Colours, borders and the
 * shadow come from the theme, while the corner radius and the two text opacities are fixed here.
 * The scroll thumb of the area list is taken from the same style set that the result carries. Each
 * call builds a new look.
 */
#include "looks/map_editor_look.hpp"

namespace tarvex_ui::looks {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
namespace styles = tarvex_theme::styles;

constexpr float kEditorDialogRadius = 5;
constexpr double kEditorMutedAlpha = 0.6;
constexpr double kEditorFaintAlpha = 0.45;

} // namespace

MapEditorLook make_map_editor_look(const look::Theme& theme) {
    // Copying the border keeps the theme's colour and width; just the radius is replaced.
    element::Border title_border = theme.header_border;
    title_border.radius = {kEditorDialogRadius, kEditorDialogRadius, 0, 0};
    element::Border body_border = theme.panel_border;
    // The title rounds the upper corners and the body the lower ones, so stacked they read as one
    // rounded dialog.
    body_border.radius = {0, 0, kEditorDialogRadius, kEditorDialogRadius};
    styles::StyleSet set = styles::make_style_set(theme);
    tarvex_toolkit::lists::ListLook area_list;
    // Has to be read before the style set is moved into the result below.
    area_list.thumb = tarvex_toolkit::lists::ListLook::bar_thumb(set.scrollable->idle);
    return MapEditorLook{
        .theme = theme,
        .styles = std::move(set),
        .toolbar = element::ContainerStyle{.background = theme.toolbar_background},
        .dialog_title = element::ContainerStyle{.text_color = theme.text,
                                                .background = theme.header_background,
                                                .border = title_border},
        .dialog_body = element::ContainerStyle{.text_color = theme.text,
                                               .background = theme.panel_background,
                                               .border = body_border},
        .dialog_shadow = element::ContainerStyle{.shadow = theme.panel_shadow},
        .backdrop = element::ContainerStyle{.background = theme.backdrop},
        .panel = element::ContainerStyle{.background = theme.background},
        .muted = theme.text.scale_alpha(kEditorMutedAlpha),
        .faint = theme.text.scale_alpha(kEditorFaintAlpha),
        .area_list = std::move(area_list)};
}

} // namespace tarvex_ui::looks
