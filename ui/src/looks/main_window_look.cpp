/*
 * Builds the main window's look from a theme and remembers the last one built. A request with the
 * same theme name gets the same shared object back; another name looks up its palette, derives the
 * window theme and builds every style anew. The cache holds a single entry, and a replaced look
 * lives on while a view still holds its pointer.
 */
#include "looks/main_window_look.hpp"

#include "palette/theme_palette.hpp"
#include "styles/widget_styles.hpp"

#include <string>

namespace tarvex_ui::looks {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
namespace styles = tarvex_theme::styles;

constexpr float kCardRadius = 6;
constexpr float kDialogRadius = 5;
constexpr double kBackdropAlpha = 0.55;

// Takes the shared floating panel style and changes its radius alone, so cards and dialogs follow
// that style in everything else.
element::ContainerStyle panel_with_radius(const look::Theme& theme, float radius) {
    element::ContainerStyle style = styles::container_floating_panel(theme);
    style.border.radius = element::Radius::all(radius);
    return style;
}

MainWindowLook build(look::Theme theme) {
    styles::StyleSet set = styles::make_style_set(theme);
    element::ContainerStyle notice{.text_color = theme.text,
                                   .background = theme.header_background,
                                   .border = theme.header_border};
    // The upper corners stay square because the header sits directly on top of them.
    element::ContainerStyle dialog_body{
        .background = theme.panel_background,
        .border = {.radius = element::Radius{0, 0, kDialogRadius, kDialogRadius}}};
    element::ContainerStyle backdrop{.background =
                                         element::Color::black().scale_alpha(kBackdropAlpha)};
    // The notice button reuses the set's subtle style rather than getting one of its own.
    MainWindowLook made{.theme = theme,
                        .styles = set,
                        .notice = notice,
                        .notice_button = set.subtle,
                        .blocks = blocks::make_block_look(theme),
                        .card = panel_with_radius(theme, kCardRadius),
                        .dialog = panel_with_radius(theme, kDialogRadius),
                        .dialog_body = dialog_body,
                        .command_input = styles::command_input_style(theme),
                        .backdrop = backdrop};
    return made;
}

} // namespace

std::shared_ptr<const MainWindowLook> main_window_look(const Appearance& appearance) {
    struct Cache {
        std::string theme;
        std::shared_ptr<const MainWindowLook> look;
    };
    // Plain static state without a lock, hence the GUI thread rule. Switching from theme A to B
    // and back to A builds three times.
    static Cache cache;
    // The name is the whole key: a change of font or line length returns the existing look.
    if (cache.look && cache.theme == appearance.theme) {
        return cache.look;
    }
    // TODO(#7): follow the palette's tweaks once the appearance carries the effective palette.
    const auto& palette = tarvex_theme::palette::theme_find(appearance.theme);
    // Name and look are replaced together, so the key cannot describe an older look.
    cache = Cache{.theme = appearance.theme,
                  .look = std::make_shared<const MainWindowLook>(
                      build(look::window_theme(look::WindowRole::Main, palette)))};
    return cache.look;
}

} // namespace tarvex_ui::looks
