#pragma once

#include "error/error.hpp"
#include "json/value.hpp"
#include "terminal_text/color.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// Colours as they cross to and from scripts. Scripts hand values over as a neutral value tree
// (`json::Value`): integers from 0 to 4294967295 are unsigned, negative 32-bit integers signed,
// every other number (fractions, larger magnitudes, BigInts) a float; objects hold their own
// enumerable string keys. The script engine builds that tree and turns written trees back into
// script values.

namespace tarvex_records::settings {

namespace json = tarvex_platform::json;

/// A colour as a script passes it in, before it is given a meaning.
struct ColorWire {
    /// Any string; an ANSI colour name or a palette role, checked when applied.
    struct Name {
        std::string text{};
        bool operator==(const Name&) const = default;
    };
    struct Rgb {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        bool operator==(const Rgb&) const = default;
    };
    /// One of the eight ANSI colours by name, with the bright variant chosen explicitly.
    struct AnsiBold {
        std::string color{};
        bool bold = false;
        bool operator==(const AnsiBold&) const = default;
    };

    using Variant = std::variant<Name, Rgb, AnsiBold>;
    Variant value;

    bool operator==(const ColorWire&) const = default;
};

/// Which side of a run of text a colour paints; a "default" colour is that side's default.
enum class ColorSide { Foreground, Background };

/// The script form of a colour: {"color": name, "bold": flag} for an ANSI colour, {"r", "g",
/// "b"} for true colour, or the string "echo", "output", "warn" or "default".
[[nodiscard]] json::Value color_to_script_form(const tarvex_records::terminal_text::Color& color);

/// Reads a colour a script passed: null is no colour. The shapes are tried in order: a
/// string (`Name`), an object with integer "r", "g", "b" from 0 to 255 (`Rgb`), an object
/// with a string "color" and a boolean "bold" (`AnsiBold`); other members are ignored. Fails
/// with "data did not match any variant of untagged enum ColorWire".
[[nodiscard]] tarvex_platform::Result<std::optional<ColorWire>>
color_wire_from_script_form(const json::Value& value);

/// The colour a wire value means. A bare ANSI name is the bright variant; "echo", "output",
/// "warn" and "default" are the roles (names compared exactly). Fails with "unknown color
/// \"<text>\"" for another name, or "unknown ANSI color \"<text>\"" when an `AnsiBold` names
/// anything but the eight ANSI colours.
[[nodiscard]] tarvex_platform::Result<tarvex_records::terminal_text::Color>
color_from_wire(const ColorWire& wire, ColorSide side);

/// One style run of a line as the line-styles operation gives it to scripts.
struct StyleSpan {
    /// Byte offsets into the line's text.
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    tarvex_records::terminal_text::Color fg =
        tarvex_records::terminal_text::Color::DefaultForeground{};
    tarvex_records::terminal_text::Color bg =
        tarvex_records::terminal_text::Color::DefaultBackground{};

    bool operator==(const StyleSpan&) const = default;
};

/// {"begin", "end", "fg", "bg"}; offsets above 4294967295 are written as 4294967295.
[[nodiscard]] json::Value style_span_to_script_form(const StyleSpan& span);

} // namespace tarvex_records::settings
