#pragma once

#include "json/value.hpp"
#include "settings/settings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_records::settings {

namespace json = tarvex_platform::json;

/// The resolved terminal palette as scripts see it; every colour is "#rrggbb" in lower case.
struct ScriptPalette {
    /// The eight normal ANSI colours (black, red, green, yellow, blue, magenta, cyan, white),
    /// then the eight bright ones in the same order.
    std::array<std::string, 16> ansi{};
    std::string foreground{};
    std::string background{};
    /// The client's own echoed text.
    std::string echo{};
    std::string warn{};
    /// Script output.
    std::string output{};
    std::string selection{};
    /// The command input's background.
    std::string input_background{};
    /// Only some themes have one.
    std::optional<std::string> accent{};

    bool operator==(const ScriptPalette&) const = default;
};

/// The part of the user's settings a script may read.
struct ScriptSettings {
    std::string command_separator{};
    std::string raw_line_prefix{};
    std::uint64_t scrollback_length = 0;
    std::string terminal_font_family{};
    float terminal_font_size = 0.0F;
    std::optional<std::uint16_t> terminal_line_length{};
    std::string theme{};
    CommandInputBehavior command_input_behavior = CommandInputBehavior::SelectAllClearOnBlur;
    /// Set by the GUI from the theme with the user's tweaks; none until it first does.
    std::optional<ScriptPalette> palette{};

    bool operator==(const ScriptSettings&) const = default;
};

/// The script-visible settings of `settings`, without a palette.
[[nodiscard]] ScriptSettings script_settings_from_settings(const Settings& settings);

/// The script form: "commandSeparator", "rawLinePrefix", "scrollbackLength",
/// "terminalFontFamily", "terminalFontSize" (the float widened), "terminalLineLength" when set,
/// "theme", "commandInputBehavior" ("clear", "selectAll" or "selectAllClearOnBlur") and
/// "palette" when set, in that order.
[[nodiscard]] json::Value script_settings_to_script_form(const ScriptSettings& settings);

/// The script form: "ansi" (16 colours), "foreground", "background", "echo", "warn", "output",
/// "selection", "inputBackground", and "accent" when the theme has one.
[[nodiscard]] json::Value script_palette_to_script_form(const ScriptPalette& palette);

} // namespace tarvex_records::settings
