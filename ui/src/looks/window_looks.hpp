#pragma once

#include "looks/appearance.hpp"
#include "looks/automations_look.hpp"
#include "looks/main_window_look.hpp"
#include "looks/map_editor_look.hpp"
#include "looks/settings_look.hpp"

#include <memory>

namespace tarvex_ui::looks {

/// What every window's view draws with, built together from one appearance. The application
/// keeps one and hands it to each view, so a view reads its look from what it is given and a
/// new appearance reaches every window's next view. Never null once built.
struct WindowLooks {
    std::shared_ptr<const Appearance> appearance;
    std::shared_ptr<const MainWindowLook> main_window;
    /// The windows other than the main windows keep the default design whatever the palette;
    /// only the automations window's rating star takes the palette's output colour.
    std::shared_ptr<const MapEditorLook> map_editor;
    std::shared_ptr<const SettingsLook> settings;
    std::shared_ptr<const AutomationsLook> automations;
};

/// The looks for `appearance`. GUI thread only.
[[nodiscard]] WindowLooks window_looks(std::shared_ptr<const Appearance> appearance);

/// The looks of the default settings, which the windows show until the settings are read.
[[nodiscard]] WindowLooks default_window_looks();

/// The looks of the windows in the default design, as `window_looks` hands them out: for
/// what is drawn before the application's looks reach it. Built once. GUI thread only.
struct DesignLooks {
    std::shared_ptr<const MapEditorLook> map_editor;
    std::shared_ptr<const SettingsLook> settings;
    std::shared_ptr<const AutomationsLook> automations;
};
[[nodiscard]] const DesignLooks& default_design_looks();

} // namespace tarvex_ui::looks
