/*
 * Derives the styles of an automations window from one theme. Small helpers build containers,
 * borders and button looks, and the button helpers combine those into the active, hovered, pressed
 * and disabled states. The final function assembles them with the shared block look, whose scroll
 * bar also supplies the row list's thumb. Nothing is cached here, so each call builds a new set.
 */
#include "looks/automations_look.hpp"

#include "palette/theme_palette.hpp"

namespace tarvex_ui::looks {
namespace {

namespace element = tarvex_toolkit::element;

using element::ButtonLook;
using element::ButtonStyle;
using element::Color;
using element::ContainerStyle;

// A fraction of the panel's height: on a panel 500 high the wash has faded out after 30.
constexpr double kGradientBlendStop = 0.06;
constexpr double kChipRadius = 7;
constexpr double kTileRadius = 8;
constexpr double kBadgeRadius = 3;
constexpr double kBarRadius = 6;
constexpr double kBarWashAlpha = 0.04;
// Pi, half a turn.
constexpr float kTopToBottom = 3.14159265f;

// `top` laid over `base` for the first few percent of the height, then `base`.
element::LinearGradient panel_gradient(Color top, Color base) {
    // Mixes each channel by the top colour's alpha and keeps the base's own alpha. With a top
    // alpha of 0.35, a channel going from 0.2 towards 0.8 ends at 0.2 + 0.6 * 0.35 = 0.41.
    const Color blended =
        Color::rgba(base.r + (top.r - base.r) * top.a, base.g + (top.g - base.g) * top.a,
                    base.b + (top.b - base.b) * top.a, base.a);
    element::LinearGradient gradient{.angle = kTopToBottom, .stops = {}};
    // The base is repeated at the end, so the colour stays flat from the blend stop down.
    gradient.add_stop(0, blended).add_stop(kGradientBlendStop, base).add_stop(1, base);
    return gradient;
}

ContainerStyle background(element::Background fill, element::Border border = {}) {
    return {.text_color = std::nullopt,
            .background = std::move(fill),
            .border = border,
            .shadow = {},
            .snap = false};
}

element::Border rounded(Color color, double radius) {
    return {.color = color, .width = 1, .radius = element::Radius::all(radius)};
}

// Without a fill the background stays unset, which is not the same as a fill with zero alpha.
ButtonLook wash_look(std::optional<Color> fill, Color text, element::Border border) {
    ButtonLook look{.background = std::nullopt, .text_color = text, .border = border, .shadow = {}};
    if (fill) look.background = *fill;
    return look;
}

// Pressing looks the same as hovering, and a disabled chip looks the same as an idle one.
// Selection shows in three ways: a stronger white wash, a white border in place of the theme's,
// and text at full strength instead of 0.7.
ButtonStyle chip(const tarvex_theme::look::Theme& theme, bool selected) {
    constexpr double kChipTextAlpha = 0.7;
    if (selected) {
        const element::Border border = rounded(Color::white().scale_alpha(0.22), kChipRadius);
        const ButtonLook idle = wash_look(Color::white().scale_alpha(0.16), theme.text, border);
        const ButtonLook lit = wash_look(Color::white().scale_alpha(0.20), theme.text, border);
        return {.active = idle, .hovered = lit, .pressed = lit, .disabled = idle};
    }
    const element::Border border = rounded(theme.border, kChipRadius);
    const Color text = theme.text.scale_alpha(kChipTextAlpha);
    const ButtonLook idle = wash_look(Color::white().scale_alpha(0.02), text, border);
    const ButtonLook lit = wash_look(Color::white().scale_alpha(0.08), text, border);
    return {.active = idle, .hovered = lit, .pressed = lit, .disabled = idle};
}

// A tile washed in the text colour, more while hovered; `idle` is its resting wash.
ButtonStyle tile(const tarvex_theme::look::Theme& theme, double idle, double hovered,
                 double pressed) {
    // The border and the text are the same in all four states, so the wash alone shows hovering
    // and pressing.
    const element::Border border = rounded(theme.border, kTileRadius);
    const auto look = [&](double alpha) {
        return wash_look(theme.text.scale_alpha(alpha), theme.text, border);
    };
    return {.active = look(idle),
            .hovered = look(hovered),
            .pressed = look(pressed),
            .disabled = look(idle)};
}

// A pressed star drops below its resting wash, 0.04 against 0.06, so it appears to sink after the
// hover's 0.12. Disabled stars fade mainly through their text, at 0.3.
ButtonStyle star_chip(const tarvex_theme::look::Theme& theme) {
    constexpr double kStarRadius = 4;
    const element::Border border = rounded(Color::white().scale_alpha(0.12), kStarRadius);
    const auto look = [&](double wash, double text) {
        return wash_look(Color::white().scale_alpha(wash), theme.text.scale_alpha(text), border);
    };
    return {.active = look(0.06, 0.85),
            .hovered = look(0.12, 1),
            .pressed = look(0.04, 1),
            .disabled = look(0.03, 0.3)};
}

// Unlike the other tiles, this one is filled with the theme's surface colour and lightens that
// when hovered or pressed, instead of laying a wash over what is behind it.
ButtonStyle stat_tile(const tarvex_theme::look::Theme& theme) {
    constexpr double kLift = 0.06;
    const element::Border border = rounded(theme.border, kTileRadius);
    const ButtonLook idle = wash_look(theme.surface, theme.text, border);
    const ButtonLook lit = wash_look(theme.surface.lighten(kLift), theme.text, border);
    return {.active = idle, .hovered = lit, .pressed = lit, .disabled = idle};
}

} // namespace

AutomationsLook make_automations_look(const tarvex_theme::look::Theme& theme) {
    // One translucent accent serves both gradients; the body blends it into the background colour
    // and the sidebar into the surface colour, so the two tops differ slightly.
    const Color panel = theme.accent.scale_alpha(0.35);
    // The quiet create tile rests at a wash of 0, so just its border and content show until it is
    // hovered. The star colour set here is a default, which window_looks replaces when the
    // appearance's palette has another.
    AutomationsLook look{
        .blocks = blocks::make_block_look(theme),
        .body = background(panel_gradient(panel, theme.background)),
        .sidebar = background(panel_gradient(panel, theme.surface)),
        .unsaved_bar =
            background(theme.text.scale_alpha(kBarWashAlpha), rounded(theme.border, kBarRadius)),
        .chip = chip(theme, false),
        .chip_selected = chip(theme, true),
        .star_chip = star_chip(theme),
        .rating_star = tarvex_theme::palette::default_palette().output,
        .stat_tile = stat_tile(theme),
        .create_tile = tile(theme, 0.04, 0.09, 0.06),
        .create_tile_quiet = tile(theme, 0, 0.06, 0.04),
        .outlined_badge = background(Color::transparent(), rounded(theme.border, kBadgeRadius)),
        .editor_frame = background(theme.surface, rounded(theme.border, kBarRadius)),
        .rows = {},
    };
    // Filled in after the aggregate exists, because the thumb is read from the scroll style inside
    // the finished block look.
    look.rows.thumb =
        tarvex_toolkit::lists::ListLook::bar_thumb(look.blocks.styles.scrollable->idle);
    return look;
}

} // namespace tarvex_ui::looks
