/*
 * Turns one theme into the set of ready styles that blocks are drawn with. Every color except the
 * warning amber is derived from the theme, so a changed theme needs a new look built from it.
 * Small helpers fix the shared shape of fills, dots and borders, and the constants hold the
 * strengths and sizes.
 */
#include "blocks/block_look.hpp"

namespace tarvex_ui::blocks {
namespace {

using element::Color;
using element::ContainerStyle;

// These alphas scale the theme's text color instead of naming grays, so secondary text follows
// light and dark themes alike.
constexpr double kMutedAlpha = 0.55;
constexpr double kFaintAlpha = 0.38;
constexpr double kInactiveDotAlpha = 0.4;
constexpr double kDotRimShade = 0.25;
constexpr double kDotRimWidth = 2;
constexpr double kDotRadius = 5;
/// Amber, the same in every theme, so a warning never reads as an error or as success.
constexpr Color kWarningAmber{224.0f / 255, 138.0f / 255, 30.0f / 255, 1};
constexpr double kSwitchLighten = 0.25;
// Smaller than the lightening of an unlocked switch, so a locked one that is on stays nearer the
// plain accent.
constexpr double kLockedSwitchLighten = 0.1;
constexpr double kSwitchOffAlpha = 0.18;
constexpr double kSwitchRadius = 11;
constexpr double kKnobRadius = 8;
constexpr double kWashAlpha = 0.04;
constexpr double kPillRadius = 5;
constexpr double kCardRadius = 6;
constexpr double kMenuRadius = 8;
/// Half the empty state's badge side: a circle.
constexpr double kBadgeRadius = 32;
constexpr double kBannerFillAlpha = 0.10;
constexpr double kBannerBorderAlpha = 0.40;

ContainerStyle filled(Color fill, element::Border border = {}) {
    return {.text_color = std::nullopt,
            .background = fill,
            .border = border,
            .shadow = {},
            .snap = false};
}

// The rim is the dot's own color with each channel cut to a quarter: the amber's 224, 138, 30
// gives about 56, 35, 8. Alpha is kept, so the rim of the faded inactive dot fades with it.
ContainerStyle dot(Color color) {
    const Color rim = Color::rgba(color.r * kDotRimShade, color.g * kDotRimShade,
                                  color.b * kDotRimShade, color.a);
    return filled(color, {.color = rim,
                          .width = static_cast<float>(kDotRimWidth),
                          .radius = element::Radius::all(kDotRadius)});
}

element::Border rounded(Color color, double radius) {
    return {.color = color, .width = 1, .radius = element::Radius::all(radius)};
}

} // namespace

BlockLook make_block_look(const tarvex_theme::look::Theme& theme) {
    // Made from the text color, so it contrasts with the background in the same direction as the
    // text does; pills and tinted cards share it.
    const Color wash = theme.text.scale_alpha(kWashAlpha);
    const auto track = [](Color fill) {
        return filled(fill, {.color = Color::transparent(),
                             .width = 0,
                             .radius = element::Radius::all(kSwitchRadius)});
    };
    // The dots are filled by position: success, danger, warning, inactive. Reordering them changes
    // which color an index gives. The named fields must stay in the order BlockLook declares them,
    // or this does not compile.
    return BlockLook{
        .theme = theme,
        .styles = tarvex_theme::styles::make_style_set(theme),
        .text = theme.text,
        .muted = theme.text.scale_alpha(kMutedAlpha),
        .faint = theme.text.scale_alpha(kFaintAlpha),
        .dots = {dot(theme.success), dot(theme.danger), dot(kWarningAmber),
                 dot(theme.text.scale_alpha(kInactiveDotAlpha))},
        .switch_on = track(theme.accent.lighten(kSwitchLighten)),
        .switch_on_locked = track(theme.accent.lighten(kLockedSwitchLighten)),
        .switch_off = track(theme.text.scale_alpha(kSwitchOffAlpha)),
        .switch_knob = filled(theme.text, {.color = Color::transparent(),
                                           .width = 0,
                                           .radius = element::Radius::all(kKnobRadius)}),
        .pill = filled(wash, rounded(theme.border, kPillRadius)),
        .tinted_card = filled(wash, rounded(theme.border, kCardRadius)),
        .card = filled(theme.surface, rounded(theme.border, kCardRadius)),
        .menu = filled(theme.surface, rounded(theme.border, kMenuRadius)),
        .error_banner = filled(theme.danger.scale_alpha(kBannerFillAlpha),
                               rounded(theme.danger.scale_alpha(kBannerBorderAlpha), kCardRadius)),
        .badge = filled(theme.hover, rounded(theme.border, kBadgeRadius)),
    };
}

} // namespace tarvex_ui::blocks
