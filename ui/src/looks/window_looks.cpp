#include "looks/window_looks.hpp"

#include "palette/theme_palette.hpp"

namespace tarvex_ui::looks {

WindowLooks window_looks(std::shared_ptr<const Appearance> appearance) {
    namespace look = tarvex_theme::look;
    // No appearance changes the map editor's design, so every one shares the first built.
    static const std::shared_ptr<const MapEditorLook> kMapEditor =
        std::make_shared<const MapEditorLook>(make_map_editor_look(
            look::window_theme(look::WindowRole::Other, tarvex_theme::palette::theme_find(""))));
    auto main_window = main_window_look(*appearance);
    return WindowLooks{.appearance = std::move(appearance),
                       .main_window = std::move(main_window),
                       .map_editor = kMapEditor};
}

WindowLooks default_window_looks() {
    return window_looks(std::make_shared<const Appearance>(appearance_prefs_from_settings({}, 0)));
}

} // namespace tarvex_ui::looks
