#pragma once

#include "models/settings.hpp"

#include <memory>
#include <string>

namespace tarvex_ui::lib {

/// The look every view draws with: the theme with the user's tweaks and the terminal font.
struct Appearance {
    std::string theme = "Tarvex";
    tarvex_core::models::ThemeTweaks tweaks;
    std::string terminal_font_family = "Geist Mono";
    float terminal_font_size = 16.0F;

    bool operator==(const Appearance&) const = default;
};

/// The appearance the settings ask for.
[[nodiscard]] Appearance appearance_of(const tarvex_core::models::Settings& settings);

/// Publishes the settings' appearance in the process-wide cell when it differs from the
/// current one; views read it lock-free from any thread.
void publish_appearance_prefs(const tarvex_core::models::Settings& settings);

/// The published appearance (the defaults before the first publish).
[[nodiscard]] std::shared_ptr<const Appearance> current_appearance();

} // namespace tarvex_ui::lib
