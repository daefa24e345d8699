#pragma once

#include "settings/settings.hpp"
#include "terminal_themes/terminal_themes.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvex_ui::looks {

/// The look every terminal and view draws with: the effective palette (theme plus the user's
/// tweaks) and the terminal font. Immutable once published.
struct Appearance {
    /// The theme's name as the theme table writes it.
    std::string theme = "Tarvex";
    /// Never blank: a blank setting gives the default terminal face.
    std::string terminal_font_family = "Geist Mono";
    /// Clamped to 8..40.
    float terminal_font_size = 16.0F;
    /// 1.25 times the size, rounded to a whole number.
    float line_height = 20.0F;
    /// Clamped to 20..1000; none when the setting is absent.
    std::optional<std::uint16_t> line_length;
    std::shared_ptr<const terminal_themes::TerminalPalette> palette =
        std::make_shared<const terminal_themes::TerminalPalette>(
            terminal_themes::theme_find("Tarvex"));
    bool hide_pane_headers = false;
    tarvex_records::settings::CommandInputBehavior command_input_behavior{};
    /// Moves on exactly when something drawn changes, so readers that cache resolved colours
    /// or measured fonts compare generations instead of contents.
    std::uint64_t generation = 0;
};

/// The appearance the settings ask for, with `generation`.
[[nodiscard]] Appearance
appearance_prefs_from_settings(const tarvex_records::settings::Settings& settings,
                               std::uint64_t generation);

/// Whether the two appearances draw differently: font, sizes, line length or palette. The
/// pane-header and input-behaviour choices change no drawing.
[[nodiscard]] bool draws_differently(const Appearance& a, const Appearance& b);

/// Publishes the settings' appearance and the widget colours derived from its palette, both
/// in process-wide cells that views read lock-free. The widget colours go first, so a reader
/// that sees the new appearance finds the matching widget colours. Returns what it published.
std::shared_ptr<const Appearance>
publish_appearance_prefs(const tarvex_records::settings::Settings& settings);

/// The published appearance (that of the default settings before the first publish).
[[nodiscard]] std::shared_ptr<const Appearance> current_appearance();

} // namespace tarvex_ui::looks
