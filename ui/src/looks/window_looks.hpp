#pragma once

#include "looks/appearance.hpp"
#include "looks/main_window_look.hpp"
#include "looks/map_editor_look.hpp"

#include <memory>

namespace tarvex_ui::looks {

/// What every window's view draws with, built together from one appearance. The application
/// keeps one and hands it to each view, so a view reads its look from what it is given and a
/// new appearance reaches every window's next view. Never null once built.
struct WindowLooks {
    std::shared_ptr<const Appearance> appearance;
    std::shared_ptr<const MainWindowLook> main_window;
    /// The default design whatever the palette, as the other windows are drawn.
    std::shared_ptr<const MapEditorLook> map_editor;
};

/// The looks for `appearance`. GUI thread only.
[[nodiscard]] WindowLooks window_looks(std::shared_ptr<const Appearance> appearance);

/// The looks of the default settings, which the windows show until the settings are read.
[[nodiscard]] WindowLooks default_window_looks();

} // namespace tarvex_ui::looks
