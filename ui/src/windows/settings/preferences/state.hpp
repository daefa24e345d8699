#pragma once

#include "settings/settings.hpp"
#include "widgets/color_picker/color_picker.hpp"

#include <optional>
#include <string>
#include <vector>

/// The Preferences section: the window's working copy of the user's settings and the texts
/// of its inputs, which reach the settings when committed.
namespace tarvex_ui::windows::settings::preferences {

using tarvex_records::settings::Settings;

/// The palette slot whose colour the picker edits, and the colour being picked.
struct ColorPickerState {
    std::string slot;
    widgets::color_picker::HsvColor hsv;
};

/// The working settings are the section's own copy; edits reach the application as edits,
/// never as the whole record.
struct State {
    Settings working;
    std::string font_size_text;
    std::string line_length_text;
    std::string scrollback_text;
    std::string separator_text;
    std::string prefix_text;
    /// None until listed, the first time the section opens.
    std::optional<std::vector<std::string>> system_fonts;
    std::optional<ColorPickerState> color_picker;
    bool colors_expanded = false;
};

/// The section with the values of `settings` in its inputs.
[[nodiscard]] State make_state(Settings settings);

} // namespace tarvex_ui::windows::settings::preferences
