#pragma once

#include "looks/window_looks.hpp"
#include "settings/settings.hpp"

#include <memory>

// The looks a view under test is drawn with: those of the default settings, as the
// application has them before it reads any.
namespace tarvex_ui::testing {

inline const looks::WindowLooks& default_looks() {
    static const looks::WindowLooks kLooks = looks::default_window_looks();
    return kLooks;
}

inline const looks::MapEditorLook& editor_look() { return *default_looks().map_editor; }

inline const looks::SettingsLook& settings_look() { return *default_looks().settings; }

/// The looks of `settings`, without publishing them.
inline looks::WindowLooks looks_of(const tarvex_records::settings::Settings& settings) {
    return looks::window_looks(std::make_shared<const looks::Appearance>(
        looks::appearance_prefs_from_settings(settings, 0)));
}

} // namespace tarvex_ui::testing
