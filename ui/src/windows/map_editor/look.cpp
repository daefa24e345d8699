#include "windows/map_editor/look.hpp"

#include "palette/theme_palette.hpp"

namespace tarvex_ui::windows::map_editor {
namespace {

namespace look = tarvex_theme::look;
namespace styles = tarvex_theme::styles;

constexpr float kDialogRadius = 5;
constexpr double kMutedAlpha = 0.6;
constexpr double kFaintAlpha = 0.45;

MapEditorLook build_look() {
    const look::Theme theme =
        look::window_theme(look::WindowRole::Other, tarvex_theme::palette::theme_find(""));
    element::Border title_border = theme.header_border;
    title_border.radius = {kDialogRadius, kDialogRadius, 0, 0};
    element::Border body_border = theme.panel_border;
    body_border.radius = {0, 0, kDialogRadius, kDialogRadius};
    return MapEditorLook{
        .theme = theme,
        .styles = styles::make_style_set(theme),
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
        .muted = theme.text.scale_alpha(kMutedAlpha),
        .faint = theme.text.scale_alpha(kFaintAlpha)};
}

} // namespace

const MapEditorLook& map_editor_look() {
    static const MapEditorLook built = build_look();
    return built;
}

} // namespace tarvex_ui::windows::map_editor
