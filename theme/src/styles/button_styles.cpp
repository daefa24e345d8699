/*
 * Turns a theme and a variant into a button's looks for active, hovered, pressed and disabled. Two
 * rules cover the variants: from_set copies a solid ButtonSet and fades it for the disabled
 * status, while from_washes lays white at a given alpha over whatever is behind the button and
 * scales the theme's text colour. Scripts reach some of the same looks through
 * script_button_variant, which maps a name to a variant.
 */
#include "styles/button_styles.hpp"

#include "look/theme.hpp"

#include <array>
#include <optional>

namespace tarvex_theme::styles {

namespace {

namespace element = tarvex_toolkit::element;
using element::ButtonLook;
using element::ButtonStyle;
using element::Color;

// Multiplies the alpha of background, text and border alike, so a disabled solid button fades as
// one piece.
constexpr double kDisabledAlpha = 0.4;

ButtonLook set_look(const element::Background& background, const look::ButtonSet& set) {
    return {.background = background, .text_color = set.text, .border = set.border, .shadow = {}};
}

/// The solid-button rule: the set's own backgrounds, and when disabled its active look faded.
ButtonStyle from_set(const look::ButtonSet& set) {
    element::Border faded_border = set.border;
    faded_border.color = faded_border.color.scale_alpha(kDisabledAlpha);
    return {.active = set_look(set.active, set),
            .hovered = set_look(set.hovered, set),
            .pressed = set_look(set.pressed, set),
            .disabled = {.background = element::scale_alpha(set.active, kDisabledAlpha),
                         .text_color = set.text.scale_alpha(kDisabledAlpha),
                         .border = faded_border,
                         .shadow = {}}};
}

/// One status of a button drawn as a white wash over its surroundings.
struct WashLook {
    std::optional<double> white_alpha; ///< absent: no background
    double text_alpha;                 ///< multiplies the theme's text alpha
};

/// Looks for active, hovered, pressed and disabled, in that order.
using WashLooks = std::array<WashLook, 4>;

ButtonStyle from_washes(const look::Theme& theme, const WashLooks& washes,
                        const element::Border& border) {
    const auto look = [&](const WashLook& wash) {
        ButtonLook result{.background = std::nullopt,
                          .text_color = theme.text.scale_alpha(wash.text_alpha),
                          .border = border,
                          .shadow = {}};
        // An absent alpha leaves the look without a background, unlike an alpha of 0, which would
        // still set a transparent one.
        if (wash.white_alpha) result.background = Color::white().scale_alpha(*wash.white_alpha);
        return result;
    };
    return {.active = look(washes[0]),
            .hovered = look(washes[1]),
            .pressed = look(washes[2]),
            .disabled = look(washes[3])};
}

element::Border white_outline() {
    constexpr double kAlpha = 0.12;
    constexpr double kRadius = 4;
    return {.color = Color::white().scale_alpha(kAlpha),
            .width = 1,
            .radius = element::Radius::all(kRadius)};
}

// Width 0 leaves no line to see, but the radius is still there to round the wash.
element::Border round_corners_only() {
    constexpr double kRadius = 4;
    return {.color = Color::transparent(), .width = 0, .radius = element::Radius::all(kRadius)};
}

} // namespace

ButtonStyle button_style(const look::Theme& theme, ButtonVariant variant) {
    switch (variant) {
    case ButtonVariant::Primary:
        return from_set(theme.primary_button);
    case ButtonVariant::Secondary:
        return from_set(theme.secondary_button);
    case ButtonVariant::Subtle:
        // Each pair is wash alpha, then text factor: the disabled entry {0.03, 0.3} gives white at
        // 0.03 and turns opaque theme text into alpha 0.3.
        return from_washes(theme, {{{0.06, 0.85}, {0.12, 1}, {0.04, 1}, {0.03, 0.3}}},
                           white_outline());
    case ButtonVariant::Link:
        return from_washes(
            theme, {{{std::nullopt, 1}, {0.075, 0.8}, {std::nullopt, 0.6}, {std::nullopt, 0.2}}},
            {});
    case ButtonVariant::Selected:
        return from_washes(theme, {{{0.15, 1}, {0.20, 1}, {0.15, 1}, {0.15, 1}}}, {});
    case ButtonVariant::Toolbar:
        return from_washes(
            theme, {{{std::nullopt, 0.65}, {0.06, 0.95}, {0.04, 0.8}, {std::nullopt, 0.25}}},
            round_corners_only());
    case ButtonVariant::Tab:
    case ButtonVariant::ListRow:
        return from_washes(
            theme, {{{std::nullopt, 1}, {0.10, 1}, {std::nullopt, 1}, {std::nullopt, 1}}}, {});
    // The hovered 0.20, here and for Selected, is the wash that readable_foreground in
    // look/theme.cpp measures text on; a stronger one would go beyond what that check covers.
    case ButtonVariant::ListRowSelected:
        return from_washes(theme, {{{0.15, 1}, {0.20, 1}, {0.15, 1}, {0.15, 1}}}, {});
    case ButtonVariant::ToolbarActive:
        return from_washes(theme, {{{0.12, 1}, {0.16, 1}, {0.16, 1}, {0.12, 1}}},
                           round_corners_only());
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new variant lacks a case.
    return from_set(theme.primary_button);
}

// The match is exact and case-sensitive, so "Primary" gives Subtle. "subtle" needs no test because
// the fallback already returns it.
ButtonVariant script_button_variant(std::string_view name) {
    if (name == "primary") return ButtonVariant::Primary;
    if (name == "secondary") return ButtonVariant::Secondary;
    if (name == "link") return ButtonVariant::Link;
    return ButtonVariant::Subtle;
}

} // namespace tarvex_theme::styles
