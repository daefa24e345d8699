/*
 * Collects the looks of all window kinds into one bundle for an appearance. The main window's look
 * follows the appearance, while the others come from a default design built once and shared by
 * every bundle. The automations look is the exception, as it is copied when its star colour has to
 * change.
 */
#include "looks/window_looks.hpp"

#include "palette/theme_palette.hpp"

namespace tarvex_ui::looks {

// The returned reference stays valid for the rest of the program.
const DesignLooks& default_design_looks() {
    namespace look = tarvex_theme::look;
    // No appearance changes the default design, so every appearance shares the looks built
    // first.
    static const DesignLooks kLooks{
        .map_editor = std::make_shared<const MapEditorLook>(make_map_editor_look(
            look::window_theme(look::WindowRole::Other, tarvex_theme::palette::theme_find("")))),
        .settings = std::make_shared<const SettingsLook>(make_settings_look(look::theme_default())),
        .automations =
            std::make_shared<const AutomationsLook>(make_automations_look(look::theme_default())),
    };
    return kLooks;
}

namespace {

// The design's look with the palette's rating star: the styles stay the design's own, shared.
std::shared_ptr<const AutomationsLook> automations_look(const DesignLooks& design,
                                                        const Appearance& appearance) {
    const tarvex_toolkit::element::Color star = appearance.palette->output;
    // When the colour already matches, the shared look is handed out without a copy.
    if (design.automations->rating_star == star) return design.automations;
    // The design's look is const and shared by other bundles, so the star is changed on a copy.
    auto look = std::make_shared<AutomationsLook>(*design.automations);
    look->rating_star = star;
    return look;
}

} // namespace

WindowLooks window_looks(std::shared_ptr<const Appearance> appearance) {
    const DesignLooks& design = default_design_looks();
    // Both looks are read from the appearance before its pointer is moved into the result.
    auto main_window = main_window_look(*appearance);
    auto automations = automations_look(design, *appearance);
    return WindowLooks{.appearance = std::move(appearance),
                       .main_window = std::move(main_window),
                       .map_editor = design.map_editor,
                       .settings = design.settings,
                       .automations = std::move(automations)};
}

WindowLooks default_window_looks() {
    // Builds its own appearance at generation 0 instead of reading the published one.
    return window_looks(std::make_shared<const Appearance>(appearance_prefs_from_settings({}, 0)));
}

} // namespace tarvex_ui::looks
