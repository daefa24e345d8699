#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

namespace tarvex_records::terminal_text {

/// A colour of terminal text: an ANSI colour, true colour, a palette role or the terminal's
/// default foreground or background. A small value; copy it freely.
struct Color {
    /// One of the eight ANSI colours (black, red, green, yellow, blue, magenta, cyan,
    /// white); `bold` comes from bold text or a bright colour code.
    struct Ansi {
        std::uint8_t index = 0;
        bool bold = false;
        bool operator==(const Ansi&) const = default;
    };
    struct Rgb {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        bool operator==(const Rgb&) const = default;
    };
    /// The palette's role for runtime messages.
    struct Echo {
        bool operator==(const Echo&) const = default;
    };
    /// The palette's role for the local echo of sent commands.
    struct Output {
        bool operator==(const Output&) const = default;
    };
    /// The palette's role for warnings.
    struct Warn {
        bool operator==(const Warn&) const = default;
    };
    struct DefaultForeground {
        bool bold = false;
        bool operator==(const DefaultForeground&) const = default;
    };
    struct DefaultBackground {
        bool operator==(const DefaultBackground&) const = default;
    };

    using Variant =
        std::variant<Ansi, Rgb, Echo, Output, Warn, DefaultForeground, DefaultBackground>;

    template <typename Alternative>
    requires std::is_constructible_v<Variant, Alternative>
    constexpr Color(Alternative alternative) : value(alternative) {}

    Variant value;

    bool operator==(const Color&) const = default;
};

/// Foreground and background of a run of text.
struct Style {
    Color fg = Color::DefaultForeground{};
    Color bg = Color::DefaultBackground{};

    bool operator==(const Style&) const = default;
};

} // namespace tarvex_records::terminal_text
