#include "components/connect_dialog/styles.hpp"

#include "look/theme.hpp"
#include "looks/appearance.hpp"
#include "palette/theme_palette.hpp"
#include "styles/style_set.hpp"
#include "styles/widget_styles.hpp"

#include <string>

namespace tarvex_ui::components::connect_dialog {
namespace {

namespace look = tarvex_theme::look;
namespace styles = tarvex_theme::styles;

ConnectStyles build(const std::string& theme_name) {
    const look::Theme theme =
        look::window_theme(look::WindowRole::Main, tarvex_theme::palette::theme_find(theme_name));
    styles::StyleSet set = styles::make_style_set(theme);
    // The theme's "link" buttons are the borderless kind and its "subtle" ones carry the thin
    // outline; tabs are plain list rows.
    return ConnectStyles{.muted_text = styles::muted_text_color(theme),
                         .error_text = styles::error_text_color(theme),
                         .primary = set.primary,
                         .secondary = set.secondary,
                         .subtle = set.link,
                         .outline = set.subtle,
                         .list_row = set.tab,
                         .list_row_selected = set.selected,
                         .plain = set.transparent,
                         .card = set.panel,
                         .text_input = set.text_input,
                         .text_editor = set.text_editor,
                         .scrollable = set.scrollable,
                         .blocks = blocks::make_block_look(theme)};
}

} // namespace

std::shared_ptr<const ConnectStyles> connect_styles() {
    struct Cache {
        std::string theme;
        std::shared_ptr<const ConnectStyles> styles;
    };
    static Cache cache;
    const std::string& theme = looks::current_appearance()->theme;
    if (!cache.styles || cache.theme != theme) {
        cache =
            Cache{.theme = theme, .styles = std::make_shared<const ConnectStyles>(build(theme))};
    }
    return cache.styles;
}

} // namespace tarvex_ui::components::connect_dialog
