#include "components/connect_dialog/styles.hpp"

#include "looks/main_window_look.hpp"
#include "styles/widget_styles.hpp"

namespace tarvex_ui::components::connect_dialog {

ConnectStyles connect_styles(const looks::MainWindowLook& look) {
    namespace styles = tarvex_theme::styles;
    const styles::StyleSet& set = look.styles;
    // The theme's "link" buttons are the borderless kind and its "subtle" ones carry the thin
    // outline; tabs are plain list rows.
    return ConnectStyles{.muted_text = styles::muted_text_color(look.theme),
                         .error_text = styles::error_text_color(look.theme),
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
                         .blocks = look.blocks};
}

} // namespace tarvex_ui::components::connect_dialog
